// A wide string on the COM task allocator with 32-bit lengths: how the framework keeps host text
// it hands out later (item names of the enumerators, GUID texts).
#pragma once

#include "qv/dsc/wide_char.h"

#include <cstddef>
#include <cstdint>

namespace qv::dsc {

// The units between begin and end are always followed by a NUL; capacity-end excludes it. An
// operation either succeeds or throws and leaves the string as it was: exception::OutOfRange when
// a length leaves the 32-bit limits, std::bad_alloc when the allocator refuses. A moved-from
// string is empty and holds no buffer; it may be assigned and appended to like any other.
class StringBase {
public:
    // Longest text a string is made of or assigned: the buffer with its NUL stays below 4 GiB.
    static constexpr uint32_t kMaxLength = 0x7FFFFFFE;
    // Longest text an append that grows the buffer may produce, so that the doubled buffer
    // still keeps within kMaxLength.
    static constexpr uint32_t kMaxGrownLength = 0x3FFFFFFF;

    using value_type = tWideChar;
    using const_iterator = const tWideChar*;

    // An empty string in a buffer of one unit, the NUL.
    StringBase();
    // A copy of a NUL-terminated text in a buffer of exactly its length + 1; null is empty.
    StringBase(const tWideChar* text);
    StringBase(const StringBase& other);
    StringBase(StringBase&& other) noexcept;
    ~StringBase();

    StringBase& operator=(const StringBase& other);
    StringBase& operator=(StringBase&& other) noexcept;
    StringBase& operator=(const tWideChar* text) { return assign(text); }

    // Replaces the text (null is empty). The buffer is replaced by one of exactly length + 1
    // units when the text does not fit or when the capacity is more than twice the length.
    StringBase& assign(const tWideChar* text);
    StringBase& assign(const StringBase& other);

    // Appends a text (null appends nothing), another string, or count copies of a unit. A full
    // buffer grows to twice the needed length, or to exactly the needed length when the larger
    // buffer cannot be had. The text may be part of this string.
    StringBase& append(const tWideChar* text);
    StringBase& append(const StringBase& other);
    StringBase& append(std::size_t count, tWideChar unit);
    StringBase& operator+=(const tWideChar* text) { return append(text); }
    StringBase& operator+=(const StringBase& other) { return append(other); }

    const tWideChar* c_str() const noexcept;
    const tWideChar* data() const noexcept { return c_str(); }
    uint32_t size() const noexcept { return static_cast<uint32_t>(m_end - m_begin); }
    uint32_t length() const noexcept { return size(); }
    uint32_t capacity() const noexcept { return static_cast<uint32_t>(m_capacityEnd - m_begin); }
    bool empty() const noexcept { return m_end == m_begin; }
    const_iterator begin() const noexcept { return c_str(); }
    const_iterator end() const noexcept { return c_str() + size(); }

    void swap(StringBase& other) noexcept;

    friend bool operator==(const StringBase& a, const StringBase& b) noexcept;

private:
    void initialize(const tWideChar* text, std::size_t length);
    void assignUnits(const tWideChar* text, std::size_t length);
    // Makes room for count more units; true when the buffer moved.
    bool makeRoom(std::size_t count);
    bool holds(const tWideChar* text) const noexcept;

    tWideChar* m_begin = nullptr;
    tWideChar* m_end = nullptr;
    tWideChar* m_capacityEnd = nullptr;
};

inline void swap(StringBase& a, StringBase& b) noexcept
{
    a.swap(b);
}

} // namespace qv::dsc
