// A status record owned by a test, handed to the chassis query library (or the loader) as a
// caller's record. Its reallocate callback counts its calls, remembers the buffer it made last
// and allocates exactly the size asked for, so that a write past that size shows under
// AddressSanitizer; it can refuse to grow, or answer success without growing.
#pragma once

#include "status/status.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

namespace qvsim::test {

struct TestStatus {
    qverr::Status status{0, 0, &TestStatus::reallocate, nullptr};
    int reallocations = 0;
    const char* lastBuffer = nullptr; // the buffer the callback made last
    bool refuse = false;              // growing answers false
    bool answerWithout = false;       // growing answers true without growing

    TestStatus() = default;
    TestStatus(const TestStatus&) = delete;
    TestStatus& operator=(const TestStatus&) = delete;
    ~TestStatus() { std::free(status.text); }

    qverr::Status* record() { return &status; }

    // The text up to its NUL, read only within the buffer.
    std::string text() const
    {
        if (status.text == nullptr) return {};
        return std::string(status.text, textLength(status.text, status.capacity));
    }

    // The buffer invariant: NUL-terminated text, zeros after it, 'J' in the last byte.
    bool keepsInvariant() const
    {
        if (status.text == nullptr) return status.capacity == 0;
        if (status.capacity < 2 || status.text[status.capacity - 1] != 'J') return false;
        const std::size_t length = textLength(status.text, status.capacity);
        if (length + 2 > status.capacity) return false;
        for (std::size_t i = length; i + 1 < status.capacity; ++i)
            if (status.text[i] != '\0') return false;
        return true;
    }

    static bool reallocate(qverr::Status* record, uint32_t capacity) noexcept
    {
        TestStatus& self = *reinterpret_cast<TestStatus*>(record);
        ++self.reallocations;
        if (capacity == 0) {
            std::free(record->text);
            record->text = nullptr;
            record->capacity = 0;
            return true;
        }
        if (capacity <= record->capacity) return true;
        if (self.refuse || capacity < 4) return false;
        if (self.answerWithout) return true;
        auto* grown = static_cast<char*>(std::calloc(capacity, 1));
        if (grown == nullptr) return false;
        const char* old = "{}";
        std::size_t length = 2;
        if (record->text != nullptr) {
            old = record->text;
            length = textLength(old, record->capacity);
        }
        std::memcpy(grown, old, std::min<std::size_t>(length, capacity - 2));
        grown[capacity - 1] = 'J';
        std::free(record->text);
        record->text = grown;
        record->capacity = capacity;
        self.lastBuffer = grown;
        return true;
    }

private:
    static std::size_t textLength(const char* text, std::size_t capacity)
    {
        const void* end = std::memchr(text, '\0', capacity);
        return end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - text)
                              : capacity;
    }
};

static_assert(std::is_standard_layout_v<TestStatus>,
              "the callback finds the test's record from the status");

} // namespace qvsim::test
