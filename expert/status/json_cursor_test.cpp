/*
 * Checks the exact text a JsonCursor leaves in a status: escaping, commas, nesting, growth and the
 * inert state. The fixture owns one status; write resets its text, opens a cursor on it, passes
 * that cursor to a lambda and reads the result back. Other tests drive the status directly, to
 * look at its capacity, make its growth fail or choose the starting position. The reset comes
 * before the cursor is opened, since a cursor keeps a raw pointer into the buffer.
 */
#include "status/json_cursor.h"

#include "status/local_status.h"

#include "failing_allocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using qverr::JsonCursor;
using qverr::LocalStatus;

std::string textOf(const qverr::Status& status)
{
    return status.text != nullptr ? status.text : "";
}

// A status holding text, for the cursor to write into.
class JsonCursorTest : public ::testing::Test {
protected:
    // The reset makes several calls within one test independent. The text is read through the
    // status afterwards, because growth may have moved the buffer.
    std::string write(const char* initial, void (*members)(JsonCursor&))
    {
        m_status.status().resetText(initial);
        JsonCursor cursor(m_status.status());
        members(cursor);
        return textOf(m_status.status());
    }

    qverr::Status& status() { return m_status.status(); }

private:
    LocalStatus m_status;
};

TEST_F(JsonCursorTest, EscapesKeysAndValues)
{
    struct Case {
        std::string value;
        const char* escaped;
    };
    const Case kCases[] = {
        {"q\"b\\t\t\x01", R"(q\"b\\t\t\u0001)"},
        {"\b\f\n\r", R"(\b\f\n\r)"},
        {std::string("\x00\x1f\x7f", 3), R"(\u0000\u001f\u007f)"},
        {"/ \x80\xff caf\xc3\xa9", "/ \x80\xff caf\xc3\xa9"},
        {"", ""},
    };
    for (const Case& c : kCases) {
        status().resetText();
        JsonCursor cursor(status());
        // A std::string selects the string_view overload, so the value with a leading NUL is
        // written whole. The key takes 1 + 2 + 6 bytes escaped.
        cursor.addString("k\"\x02", c.value);
        EXPECT_EQ(textOf(status()), std::string(R"({"k\"\u0002":")") + c.escaped + "\"}")
            << c.escaped;
    }
}

TEST_F(JsonCursorTest, PutsTheCommaOnlyBetweenMembers)
{
    EXPECT_EQ(write("{}", [](JsonCursor& c) { c.addSigned("a", -5); }), R"({"a":-5})");
    // Blanks are skipped when deciding on the comma but stay in place, so the member lands after
    // them, directly before the brace.
    EXPECT_EQ(write("{ \t\r\n}", [](JsonCursor& c) { c.addUnsigned("a", 5); }), "{ \t\r\n\"a\":5}");
    EXPECT_EQ(write(R"({"x":true})", [](JsonCursor& c) { c.addUnsigned("a", 4294967295u); }),
              R"({"x":true,"a":4294967295})");
    EXPECT_EQ(write(R"({"x":1 })",
                    [](JsonCursor& c) {
                        c.addString("a", "b");
                        c.addSigned("c", INT64_MIN);
                    }),
              R"({"x":1 ,"a":"b","c":-9223372036854775808})");
}

TEST_F(JsonCursorTest, NestsObjectsAndLeavesThemInOrder)
{
    const auto members = [](JsonCursor& c) {
        c.addObject("outer");
        c.addUnsigned("x", 1);
        c.addObject("inner");
        c.leave();
        // An empty key is still a key and is written with its quotes and colon, unlike a null one.
        c.addObject("");
        c.addString("deep", "y");
        c.leave();
        c.leave();
        c.addString("after", "z");
        c.leave(); // at the top level: nothing to leave
        c.addSigned("last", 0);
    };
    EXPECT_EQ(write(R"({"first":null})", members),
              R"({"first":null,"outer":{"x":1,"inner":{},"":{"deep":"y"}},"after":"z","last":0})");
}

TEST_F(JsonCursorTest, WritesValuesAloneForANullKey)
{
    const auto members = [](JsonCursor& c) {
        c.addString(nullptr, "v");
        c.addSigned(nullptr, -1);
        // Inside the new object keys apply again; leave then steps back to the closing bracket of
        // the array.
        c.addObject(nullptr);
        c.addUnsigned("n", 2);
        c.leave();
    };
    EXPECT_EQ(write("[]", members), R"(["v",-1,{"n":2}])");
    EXPECT_EQ(write("[0]", members), R"([0,"v",-1,{"n":2}])");
}

TEST_F(JsonCursorTest, LeavesOutANullValue)
{
    EXPECT_EQ(write("{}",
                    [](JsonCursor& c) {
                        // A null value returns before any room is made, so b becomes the first
                        // member and takes no comma.
                        c.addString("a", static_cast<const char*>(nullptr));
                        c.addString("b", "");
                    }),
              R"({"b":""})");
}

// At an opening character the member goes first, with the comma after it; later members follow
// it, so the order of writing is kept.
TEST_F(JsonCursorTest, WritesAfterAnOpeningCharacterKeepingOrder)
{
    status().resetText(R"({"old":1})");
    // Opened on the brace at the start, whereas the Status constructor would open at the closing
    // one. Once a is written the position rests on the comma before old, so b and d go in front of
    // that comma, with one of their own before them.
    JsonCursor first(status().text, &JsonCursor::growStatus, &status());
    first.addUnsigned("a", 1);
    first.addObject("b");
    first.addUnsigned("c", 3);
    first.leave();
    first.addUnsigned("d", 4);
    EXPECT_EQ(textOf(status()), R"({"a":1,"b":{"c":3},"d":4,"old":1})");

    status().resetText("{ }");
    JsonCursor empty(status().text, &JsonCursor::growStatus, &status());
    empty.addUnsigned("a", 1);
    // The position is now the blank before the brace, neither opening nor closing, so a comma goes
    // before b.
    empty.addUnsigned("b", 2);
    EXPECT_EQ(textOf(status()), R"({"a":1,"b":2 })");
}

TEST_F(JsonCursorTest, FillsTheFreeRoomExactlyBeforeGrowing)
{
    status().resetText();
    // 512 bytes: "{}", its NUL and the end mark leave 508 free; the member takes 6 + value.
    JsonCursor cursor(status());
    cursor.addString("k", std::string(502, 'v'));
    EXPECT_EQ(status().capacity, 512u);
    EXPECT_EQ(std::strlen(status().text), 510u);
    EXPECT_EQ(status().text[511], 'J');

    // Needs 5 bytes plus a comma with none free, so growStatus asks for 512 * 2 - 4 = 1020 bytes.
    cursor.addUnsigned("n", 1);
    EXPECT_EQ(status().capacity, 1024u);
    const std::string text = textOf(status());
    EXPECT_EQ(text.substr(text.size() - 9), R"(v","n":1})");
}

TEST_F(JsonCursorTest, LongMemberDoublesTheBufferAndLandsIntact)
{
    status().set(-1, QVERR_SITE(-1));
    const std::string before = textOf(status());
    ASSERT_EQ(status().capacity, 512u);

    JsonCursor cursor(status());
    const std::string value(700, 'x');
    cursor.addObject("qvdynlib_debug");
    cursor.addString("debug", value);
    cursor.leave();
    cursor.addUnsigned("code", 126);
    EXPECT_EQ(status().capacity, 1024u);
    EXPECT_EQ(textOf(status()), before.substr(0, before.size() - 1) +
                                    R"(,"qvdynlib_debug":{"debug":")" + value +
                                    R"("},"code":126})");

    // More than 3000 bytes do not fit in 2048 either, so reserve goes round twice: 1024 to 2048,
    // then to 4096.
    cursor.addString("more", std::string(3000, 'y'));
    EXPECT_EQ(status().capacity, 4096u);
    EXPECT_EQ(status().insertionPoint(0), status().text + std::strlen(status().text) - 1);
}

TEST_F(JsonCursorTest, BecomesInertWhenTheBufferCannotGrow)
{
    status().resetText(R"({"a":1})");
    JsonCursor cursor(status());
    // Built before allocation is made to fail, so that the failure hits the growth of the status
    // buffer.
    const std::string big(600, 'b');
    {
        qvtest::ScopedAllocationFailure failure(0);
        cursor.addString("big", big);
    }
    EXPECT_TRUE(cursor.isInert());
    // This member would fit the free bytes, but a null position is final.
    cursor.addUnsigned("small", 1);
    cursor.addObject("o");
    cursor.leave();
    EXPECT_EQ(textOf(status()), R"({"a":1})");
    EXPECT_EQ(status().capacity, 512u);
}

TEST_F(JsonCursorTest, IsInertOnAMalformedText)
{
    status().resetText(R"({"a":1,})");
    JsonCursor cursor(status());
    EXPECT_TRUE(cursor.isInert());
    cursor.addUnsigned("b", 2);
    EXPECT_EQ(textOf(status()), R"({"a":1,})");
}

TEST_F(JsonCursorTest, MakesTheTextOfAFreshStatus)
{
    JsonCursor cursor(status());
    cursor.addString("debug", "failed");
    EXPECT_EQ(textOf(status()), R"({"debug":"failed"})");
}

// A reallocate that claims success without growing must not keep the cursor retrying.
bool stubbornReallocate(qverr::Status* status, uint32_t newCapacity) noexcept
{
    return newCapacity == 0 ? qverr::defaultReallocate(status, 0) : true;
}

TEST_F(JsonCursorTest, StopsWhenReallocateDoesNotGrow)
{
    status().resetText();
    // Replaced after the reset, so the first buffer is a real one. The capacity then stays at 512,
    // which growStatus treats as a failure.
    status().reallocate = &stubbornReallocate;
    JsonCursor cursor(status());
    cursor.addString("big", std::string(600, 'b'));
    EXPECT_TRUE(cursor.isInert());
    EXPECT_EQ(textOf(status()), "{}");
}

} // namespace
