/*
 * Growth funnels through reserve, which swaps in a larger buffer only once the copy is complete;
 * append and resize call it before they write, and shortening never allocates. The length, the
 * capacity and the terminating NUL are kept in step by each method, so a buffer, once made, can be
 * read as a C string at any time.
 */
#include "plat_string.h"

#include "plat_block.h"
#include "status/platform_codes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace nQvPxiDriverTools_1_0 {

namespace {

// The largest capacity whose buffer size (capacity + 1) can still be expressed.
constexpr uint64_t kMaximumCapacity = std::min<uint64_t>(SIZE_MAX, UINT64_MAX) - 1;

} // namespace

tPlatString::tPlatString(const char* text, tPlatStatus& status) noexcept
{
    // An empty text still gets a buffer here, while null or a status already in error leaves
    // m_data null.
    append(text, status);
}

tPlatString::~tPlatString()
{
    qverr::deallocate(m_data);
}

tPlatString::tPlatString(tPlatString&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_capacity(std::exchange(other.m_capacity, 0)),
      m_length(std::exchange(other.m_length, 0))
{
}

tPlatString& tPlatString::operator=(tPlatString&& other) noexcept
{
    // Going through a local frees the old buffer on return and keeps the text intact when a string
    // is moved onto itself.
    tPlatString taken(std::move(other));
    swap(taken);
    return *this;
}

void tPlatString::swap(tPlatString& other) noexcept
{
    std::swap(m_data, other.m_data);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_length, other.m_length);
}

void tPlatString::reserve(uint64_t n, tPlatStatus& status) noexcept
{
    if (status.isError()) return;
    // The null check makes reserve(0) allocate on a string without a buffer, which
    // registry_string.cpp relies on for empty values.
    if (n <= m_capacity && m_data != nullptr) return;
    if (n > kMaximumCapacity) {
        QVPLAT_SET(status, qverr::qvplaterr_memoryFull);
        return;
    }
    // Compared by subtraction because the sum could wrap; a capacity of 127 grows to 127 + 63 =
    // 190.
    const uint64_t grown = m_capacity > kMaximumCapacity - m_capacity / 2
                               ? kMaximumCapacity
                               : m_capacity + m_capacity / 2;
    const uint64_t newCapacity = std::max({kMinimumCapacity, n, grown});

    tPlatBlock<char> buffer = allocateBlock<char>(std::size_t(newCapacity) + 1, status);
    if (buffer == nullptr) return;
    if (m_data != nullptr) {
        std::memcpy(buffer.get(), m_data, std::size_t(m_length) + 1);
    } else {
        buffer[0] = '\0';
    }
    qverr::deallocate(m_data);
    m_data = buffer.release();
    m_capacity = newCapacity;
}

void tPlatString::append(const char* first, const char* last, tPlatStatus& status) noexcept
{
    if (status.isError()) return;
    if (first == nullptr || last == nullptr || last < first) {
        // Two null pointers count as an empty range; one null or a reversed range is an error.
        if (first != last) QVPLAT_SET(status, qverr::qvplaterr_invalidParameter);
        return;
    }
    const uint64_t count = uint64_t(last - first);
    if (count > kMaximumCapacity - m_length) {
        QVPLAT_SET(status, qverr::qvplaterr_memoryFull);
        return;
    }

    // A range inside this text must be found again after the buffer moves.
    const auto begin = reinterpret_cast<std::uintptr_t>(m_data);
    const auto source = reinterpret_cast<std::uintptr_t>(first);
    // The end is included so that an empty range at the terminator is also re-based.
    const bool inside = m_data != nullptr && source >= begin && source <= begin + m_length;
    const std::size_t offset = inside ? std::size_t(source - begin) : 0;

    reserve(m_length + count, status);
    if (status.isError() || m_data == nullptr) return;
    if (inside) first = m_data + offset;
    std::memmove(m_data + m_length, first, std::size_t(count));
    m_length += count;
    m_data[m_length] = '\0';
}

void tPlatString::append(const char* text, tPlatStatus& status) noexcept
{
    if (text == nullptr) return;
    append(text, text + std::strlen(text), status);
}

void tPlatString::resize(uint64_t n, tPlatStatus& status) noexcept
{
    if (status.isError()) return;
    if (n <= m_length) {
        truncate(n);
        return;
    }
    reserve(n, status);
    if (status.isError() || m_data == nullptr) return;
    // The extra byte is the new terminator: going from 3 to 5 characters clears indices 3, 4 and
    // 5.
    std::memset(m_data + m_length, 0, std::size_t(n - m_length) + 1);
    m_length = n;
}

void tPlatString::truncate(uint64_t n) noexcept
{
    // This also covers a string without a buffer, whose length is 0, so m_data is not null below.
    if (n >= m_length) return;
    m_length = n;
    m_data[m_length] = '\0';
}

} // namespace nQvPxiDriverTools_1_0
