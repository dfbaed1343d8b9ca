// Status records as an outside library may leave them: arbitrary bytes in the buffer, whatever
// capacity, code and heap the record claims. Finding the insertion point, writing members,
// setting, merging and throwing must stay inside the buffer, members written into a well-formed
// text must leave it well formed, a text any JSON reader accepts must have its closing character
// found, and a site must be written exactly.
//
// Input: the status text up to the first NUL (all of the input when there is none), then the
// bytes that choose everything else. An input without those bytes is a well-formed buffer of our
// own heap holding the text, so that a plain JSON text is a meaningful seed.
#include "status/buffer_invariant.h"
#include "status/exception.h"
#include "status/json_cursor.h"
#include "status/json_scanner.h"
#include "status/local_status.h"
#include "status/plat_status.h"
#include "status/testing/foreign_record.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition) __builtin_trap();
}

// Reading the text as a C string must stay inside the buffer.
void readText(const qverr::Status& status)
{
    if (const char* text = status.terminatedText()) check(std::strlen(text) < status.capacity);
}

// How deeply a text that nlohmann-json accepts nests its containers.
class NestingDepth : public nlohmann::json_sax<nlohmann::json> {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return open(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) override
    {
        return false;
    }

    std::size_t deepest = 0;

private:
    bool open()
    {
        deepest = std::max(deepest, ++m_depth);
        return true;
    }
    bool close()
    {
        --m_depth;
        return true;
    }
    std::size_t m_depth = 0;
};

// The scanner accepts more than JSON (leading zeros, say) but never less: an object or array
// that a JSON reader accepts, nested no deeper than the scanner's limit, ends at its last
// non-blank character. A byte order mark is JSON's business, not a status text's.
void checkAgainstJsonReader(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\n\r");
    if (first == std::string_view::npos || (text[first] != '{' && text[first] != '[')) return;
    NestingDepth depth;
    if (!nlohmann::json::sax_parse(text, &depth) || depth.deepest > qverr::kMaxJsonDepth) return;
    check(qverr::findTopLevelClose(text.data(), text.size()) == text.find_last_not_of(" \t\n\r"));
}

void writeMembers(FuzzedDataProvider& input, qverr::Status& status)
{
    char* const point = status.insertionPoint(input.ConsumeIntegralInRange<uint32_t>(0, 3000));
    if (point != nullptr) {
        check(point >= status.text && point < status.text + status.capacity);
        check(*point == '}' || *point == ']');
    }
    const bool wellFormed = point != nullptr;

    qverr::JsonCursor cursor(status);
    check(cursor.isInert() == !wellFormed);
    // Keys inside objects, values alone inside arrays, so that the text stays well formed.
    std::vector<bool> inArray{wellFormed && *point == ']'};
    for (int step = 0; step < 32 && input.remaining_bytes() > 0; ++step) {
        const char* key = nullptr;
        std::string keyText;
        if (!inArray.back()) {
            keyText = input.ConsumeRandomLengthString(40);
            key = keyText.c_str();
        }
        switch (input.ConsumeIntegralInRange<int>(0, 5)) {
        case 0:
            cursor.addObject(key);
            inArray.push_back(false);
            break;
        case 1:
            cursor.leave();
            if (inArray.size() > 1) inArray.pop_back();
            break;
        case 2:
            cursor.addString(key, input.ConsumeRandomLengthString(1500));
            break;
        case 3:
            cursor.addSigned(key, input.ConsumeIntegral<int64_t>());
            break;
        case 4:
            cursor.addUnsigned(key, input.ConsumeIntegral<uint64_t>());
            break;
        default:
            cursor.addString(key, input.ConsumeRandomLengthString(8).c_str());
            break;
        }
    }
    if (wellFormed) {
        check(qverr::checkedTextLength(status).has_value());
        check(status.insertionPoint(0) != nullptr);
    }
    readText(status);
}

// The text set writes for a site: its members in their order, nothing else.
std::string siteText(const qverr::SiteRecord& site)
{
    std::string text = "{";
    if (site.errorConstant != nullptr)
        text += std::string("\"error_constant\":\"") + site.errorConstant + "\",";
    text += std::string("\"file\":\"") + site.file + "\",\"line\":" + std::to_string(site.line) +
            ",\"component\":\"" + site.component + "\"}";
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* nul = static_cast<const uint8_t*>(std::memchr(data, '\0', size));
    const std::size_t textSize = nul != nullptr ? static_cast<std::size_t>(nul - data) : size;
    const std::string text(reinterpret_cast<const char*>(data), textSize);
    const std::size_t controlStart = nul != nullptr ? textSize + 1 : size;
    FuzzedDataProvider input(data + controlStart, size - controlStart);
    checkAgainstJsonReader(text);

    const bool foreignHeap = input.ConsumeBool();
    const bool nullText = input.ConsumeIntegralInRange<int>(0, 15) == 15;
    const auto code = input.ConsumeIntegral<int32_t>();
    // Most records keep the buffer rule, so that the texts themselves are explored; the others
    // hold the bytes as they are, with or without a NUL and whatever follows it, and claim any
    // capacity.
    std::string bytes;
    uint32_t claimedCapacity = 0;
    if (input.ConsumeIntegralInRange<int>(0, 3) != 3) {
        bytes = qverr::testing::validBuffer(
            text, text.size() + 2 + input.ConsumeIntegralInRange<uint32_t>(0, 0x3F));
        claimedCapacity = static_cast<uint32_t>(bytes.size());
    } else {
        bytes = text;
        if (input.ConsumeBool()) bytes += '\0' + input.ConsumeRandomLengthString(64);
        claimedCapacity = input.ConsumeIntegral<uint32_t>();
    }

    qverr::testing::ForeignRecord record(bytes, claimedCapacity, foreignHeap, code, nullText);
    readText(record.status);
    writeMembers(input, record.status);

    // Copied into a record of the other heap, taken over by one of the same heap.
    qverr::testing::ForeignRecord other("", 0, !foreignHeap, 0, true);
    other.status.merge(record.status);
    readText(other.status);
    readText(record.status);

    {
        const qverr::Exception thrown(record.status);
        check(std::strlen(thrown.what()) <= thrown.status().capacity);
        const qverr::Exception copy(thrown);
        readText(copy.status());
    }

    const qverr::SiteRecord site{"fuzz.cpp", input.ConsumeIntegral<int64_t>(), "qvkylcfe",
                                 input.ConsumeBool() ? "l_Status" : nullptr};
    // A record claiming capacity without a buffer gets no text; any other gets exactly the site.
    if (record.status.set(input.ConsumeIntegral<int32_t>(), site)) {
        const char* written = record.status.terminatedText();
        check(written == nullptr || written == siteText(site));
    }
    readText(record.status);
    writeMembers(input, record.status);

    qverr::tPlatStatus plat;
    const std::string file = input.ConsumeRandomLengthString(300);
    const std::string component = input.ConsumeRandomLengthString(20);
    plat.set(input.ConsumeIntegral<int32_t>(), component.c_str(), file.c_str(), 1);
    check(std::strlen(plat.file) <= 100 && std::strlen(plat.component) <= 9);
    qverr::takePlatStatus(plat, other.status);
    readText(other.status);
    return 0;
}
