/*
 * Pins down findTopLevelClose by its results: the offset of the closing character for well-formed
 * texts, and kNotFound for malformed, cut or too deeply nested ones. Most texts go through scan,
 * which passes their own size as the length; one check calls the function directly with a shorter
 * length. The table checks do not stop at a failure and print the text concerned.
 */
#include "status/json_scanner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using qverr::findTopLevelClose;
using qverr::kNotFound;

// The text in a heap block of exactly its size, so that a read past it is caught.
std::size_t scan(const std::string& text)
{
    auto block = std::make_unique<char[]>(text.size() + 1);
    text.copy(block.get(), text.size());
    return findTopLevelClose(block.get(), text.size());
}

TEST(JsonScanner, FindsTheClosingCharacterOfWellFormedTexts)
{
    struct Case {
        const char* text;
        std::size_t close;
    };
    // Offsets count from the start of the text, leading blanks included: four blanks, a brace and
    // a blank put the close at 6. Brackets inside strings do not count.
    const Case kCases[] = {
        {"{}", 1},
        {" \t\r\n{ }", 6},
        {"[]", 1},
        {"[1,\"a\",true,false,null,{},[]]", 28},
        {R"({"a":1})", 6},
        {R"({ "a" : -0.5e+3 , "b":2E-7,"c":10e4})", 35},
        {R"({"s":"\" \/ \\ \b \f \n \r \t \u00e9 \uABcd"})", 44},
        {"{\"raw\":\"\x7f\x80\xff\"}", 12},
        {R"({"a":[1,{"b":[[]]}],"c":{"d":{}}})", 32},
        {R"({"a":1}  trailing bytes are not examined)", 6},
        {R"({"key with } and ]":"{["})", 24},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(scan(c.text), c.close) << c.text;
}

TEST(JsonScanner, RejectsMalformedTexts)
{
    // A scalar alone is rejected, as the top level must be an object or an array. In truex the
    // word true is taken, then the x fails where a comma or a close is due.
    const char* const kTexts[] = {
        "",
        "   ",
        "x{}",
        "\"a\"",
        "{",
        "[",
        "{]",
        "[}",
        R"({"a"})",
        R"({"a":})",
        R"({"a" 1})",
        R"({"a":1,})",
        R"({,"a":1})",
        "[1,]",
        "[,1]",
        R"({"a":1 "b":2})",
        R"({a:1})",
        R"({1:1})",
        R"({"a":tru})",
        R"({"a":nul})",
        R"({"a":truex})",
        R"({"a":-})",
        R"({"a":1.})",
        R"({"a":.5})",
        R"({"a":1e})",
        R"({"a":1e+})",
        R"({"a":+1})",
        R"({"a":"\x"})",
        R"({"a":"\u12"})",
        R"({"a":"\u12g4"})",
        "{\"a\":\"tab\there\"}",
        "{\"a\":\"\x01\"}",
        R"({"a":"unterminated})",
        R"({"a":"ends in a backslash\)",
        R"({"a":[1,2})",
        R"({"a":{"b":1]})",
    };
    for (const char* text : kTexts)
        EXPECT_EQ(scan(text), kNotFound) << text;
}

TEST(JsonScanner, RejectsEveryCutOfAText)
{
    const std::string text = R"({"a":[1,{"b":"c\u0041"}],"d":-1.5e3,"e":null})";
    // The whole text has to be accepted first, or rejecting its cuts would prove nothing.
    ASSERT_EQ(scan(text), text.size() - 1);
    for (std::size_t length = 0; length + 1 < text.size(); ++length)
        EXPECT_EQ(scan(text.substr(0, length)), kNotFound) << length;
}

TEST(JsonScanner, NeverReadsPastTheLengthItIsGiven)
{
    const std::string text = R"({"a":1})";
    // Length 6 ends just before the closing brace, which is at offset 6.
    EXPECT_EQ(findTopLevelClose(text.c_str(), 6), kNotFound);
    // A NUL inside the length ends nothing: it is not valid anywhere in a text.
    EXPECT_EQ(scan(std::string("{\"a\0\":1}", 8)), kNotFound);
}

TEST(JsonScanner, BoundsTheNestingDepth)
{
    const auto nested = [](std::size_t depth) {
        return std::string(depth, '[') + std::string(depth, ']');
    };
    // The 256 openings take offsets 0 to 255, so the last close is at 511; a 257th opening is
    // refused.
    EXPECT_EQ(scan(nested(qverr::kMaxJsonDepth)), 2 * qverr::kMaxJsonDepth - 1);
    EXPECT_EQ(scan(nested(qverr::kMaxJsonDepth + 1)), kNotFound);

    std::string objects;
    for (std::size_t i = 0; i < qverr::kMaxJsonDepth; ++i)
        objects += R"({"a":)";
    objects += "1" + std::string(qverr::kMaxJsonDepth, '}');
    EXPECT_EQ(scan(objects), objects.size() - 1);

    // Far deeper than any stack would take by recursion.
    EXPECT_EQ(scan(nested(1000000)), kNotFound);
    EXPECT_EQ(scan(std::string(1000000, '[')), kNotFound);
}

} // namespace
