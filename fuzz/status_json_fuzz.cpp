// Status records as an outside library may leave them: arbitrary bytes in the buffer, whatever
// capacity, code and heap the record claims. Finding the insertion point, writing members,
// setting, merging and throwing must stay inside the buffer, and members written into a
// well-formed text must leave it well formed.
#include "status/buffer_invariant.h"
#include "status/exception.h"
#include "status/json_cursor.h"
#include "status/local_status.h"
#include "status/plat_status.h"
#include "status/testing/foreign_record.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool foreignHeap = input.ConsumeBool();
    const bool nullText = input.ConsumeIntegralInRange<int>(0, 15) == 0;
    auto claimedCapacity = input.ConsumeIntegral<uint32_t>();
    const auto code = input.ConsumeIntegral<int32_t>();
    std::string bytes = input.ConsumeRandomLengthString(4096);
    // Half the records keep the buffer rule, so that the texts themselves are explored too.
    if (input.ConsumeBool()) {
        const std::string text = bytes.substr(0, bytes.find('\0'));
        bytes = qverr::testing::validBuffer(text, text.size() + 2 + (claimedCapacity & 0x3F));
        claimedCapacity = static_cast<uint32_t>(bytes.size());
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
    record.status.set(input.ConsumeIntegral<int32_t>(), site);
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
