// The platform layer's growable text: a NUL-terminated character buffer whose allocations come
// from the status-chained allocator, so that running out of memory is recorded in a tPlatStatus
// instead of thrown. Every operation that takes a status does nothing when it already holds an
// error, and a failed operation leaves the text as it was.
#pragma once

#include "status/plat_status.h"

#include <cstdint>

namespace nQvPxiDriverTools_1_0 {

using qverr::tPlatStatus;

class tPlatString {
public:
    // The least capacity a buffer is made with, so that short texts grow without reallocating.
    static constexpr uint64_t kMinimumCapacity = 127;

    tPlatString() noexcept = default;
    // Copies text (null is the empty text).
    tPlatString(const char* text, tPlatStatus& status) noexcept;
    ~tPlatString();

    tPlatString(tPlatString&& other) noexcept;
    tPlatString& operator=(tPlatString&& other) noexcept;
    tPlatString(const tPlatString&) = delete;
    tPlatString& operator=(const tPlatString&) = delete;

    // Null until the first buffer is made.
    char* data() noexcept { return m_data; }
    const char* data() const noexcept { return m_data; }
    // Never null: the empty text when there is no buffer.
    const char* c_str() const noexcept { return m_data != nullptr ? m_data : ""; }
    uint64_t capacity() const noexcept { return m_capacity; }
    uint64_t length() const noexcept { return m_length; }
    bool empty() const noexcept { return m_length == 0; }

    // Makes room for n characters plus the NUL. A new buffer holds the largest of
    // kMinimumCapacity, n and one and a half times the old capacity, so appending one character
    // at a time stays linear.
    void reserve(uint64_t n, tPlatStatus& status) noexcept;

    // Appends the characters [first, last), which may lie inside this text.
    void append(const char* first, const char* last, tPlatStatus& status) noexcept;
    // Appends a NUL-terminated text (null appends nothing).
    void append(const char* text, tPlatStatus& status) noexcept;

    // Sets the length to n, filling new characters with NUL; the buffer then holds at least n
    // writable characters followed by a NUL.
    void resize(uint64_t n, tPlatStatus& status) noexcept;
    // Shortens the text to n characters; a longer n changes nothing.
    void truncate(uint64_t n) noexcept;
    void clear() noexcept { truncate(0); }

    void swap(tPlatString& other) noexcept;

private:
    char* m_data = nullptr;  // null, or capacity + 1 bytes holding a NUL-terminated text
    uint64_t m_capacity = 0; // characters, the NUL not counted
    uint64_t m_length = 0;
};

} // namespace nQvPxiDriverTools_1_0
