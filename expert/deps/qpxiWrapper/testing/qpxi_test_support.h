// What the chassis query wrapper's tests share: a fresh simulated system for every test with the
// library loaded, a look at what is open in it, and a status record that sees every growth of its
// text.
#pragma once

#include "deps/qpxiWrapper/dynamic_qpxi_library.h"

#include "qvkylsim/control.h"
#include "status/status.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

namespace qpxi_test {

// Long enough for any simulated wait to end; tests wait this long only when a wait is lost.
constexpr uint32_t kDeadlineMs = 60000;

inline uint64_t callCount(const char* function)
{
    uint64_t count = 0;
    EXPECT_EQ(qvkylsim_getCallCount(function, &count), QVKYLSIM_OK) << function;
    return count;
}

inline QvKylSimOpenCounts openCounts()
{
    QvKylSimOpenCounts counts{};
    EXPECT_EQ(qvkylsim_getOpenCounts(&counts), QVKYLSIM_OK);
    return counts;
}

class QpxiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(qvkylsim_reset(), QVKYLSIM_OK);
        library = qvqpxi::DynamicQPXILibrary::create();
        ASSERT_NE(library, nullptr);
    }
    void TearDown() override { qvkylsim_reset(); }

    boost::shared_ptr<qvqpxi::DynamicQPXILibrary> library;
};

// A status record whose reallocate callback counts its calls and remembers the buffer it made
// last, allocating exactly the size asked for (so that a write past it shows under
// AddressSanitizer); it can also refuse to grow.
struct CountingStatus {
    qverr::Status status{0, 0, &CountingStatus::reallocate, nullptr};
    int reallocations = 0;
    const char* lastBuffer = nullptr;
    bool refuse = false;

    CountingStatus() = default;
    CountingStatus(const CountingStatus&) = delete;
    CountingStatus& operator=(const CountingStatus&) = delete;
    ~CountingStatus() { std::free(status.text); }

    qverr::Status* record() { return &status; }

    static bool reallocate(qverr::Status* record, uint32_t capacity) noexcept
    {
        auto& self = *reinterpret_cast<CountingStatus*>(record);
        ++self.reallocations;
        if (capacity == 0) {
            std::free(record->text);
            record->text = nullptr;
            record->capacity = 0;
            return true;
        }
        if (capacity <= record->capacity) return true;
        if (self.refuse || capacity < 4) return false;
        auto* grown = static_cast<char*>(std::calloc(capacity, 1));
        if (grown == nullptr) return false;
        // The old text is read only inside its own buffer.
        const char* old = "{}";
        std::size_t length = 2;
        if (record->text != nullptr) {
            old = record->text;
            const void* end = std::memchr(old, '\0', record->capacity);
            length = end != nullptr ? static_cast<const char*>(end) - old : record->capacity;
        }
        std::memcpy(grown, old, std::min<std::size_t>(length, capacity - 2));
        grown[capacity - 1] = 'J';
        std::free(record->text);
        record->text = grown;
        record->capacity = capacity;
        self.lastBuffer = grown;
        return true;
    }
};

static_assert(std::is_standard_layout_v<CountingStatus>,
              "the callback finds the record's owner from the record");

} // namespace qpxi_test
