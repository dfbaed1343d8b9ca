#include "qv/dsc/string_base.h"

#include "qv/dsc/exception.h"

#include <qvkylcfe/cxbase.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

namespace qv::dsc {

namespace {

constexpr tWideChar kEmpty[1] = {0};

// A buffer of exactly units units from the task allocator.
tWideChar* allocateUnits(std::size_t units)
{
    void* block = CoTaskMemAlloc(units * sizeof(tWideChar));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<tWideChar*>(block);
}

// The length of a text that a string is made of or assigned, checked against the 32-bit limits.
std::size_t checkedLength(std::size_t length)
{
    if (length > StringBase::kMaxLength) QV_DSC_THROW(OutOfRange);
    return length;
}

std::size_t lengthOf(const tWideChar* text)
{
    return text == nullptr ? 0 : checkedLength(wideLength(text));
}

} // namespace

StringBase::StringBase()
{
    initialize(nullptr, 0);
}

StringBase::StringBase(const tWideChar* text)
{
    initialize(text, lengthOf(text));
}

StringBase::StringBase(const StringBase& other)
{
    initialize(other.c_str(), checkedLength(other.size()));
}

StringBase::StringBase(StringBase&& other) noexcept
    : m_begin(std::exchange(other.m_begin, nullptr)), m_end(std::exchange(other.m_end, nullptr)),
      m_capacityEnd(std::exchange(other.m_capacityEnd, nullptr))
{
}

StringBase::~StringBase()
{
    CoTaskMemFree(m_begin);
}

StringBase& StringBase::operator=(const StringBase& other)
{
    return assign(other);
}

StringBase& StringBase::operator=(StringBase&& other) noexcept
{
    StringBase(std::move(other)).swap(*this);
    return *this;
}

StringBase& StringBase::assign(const tWideChar* text)
{
    assignUnits(text, lengthOf(text));
    return *this;
}

StringBase& StringBase::assign(const StringBase& other)
{
    assignUnits(other.c_str(), checkedLength(other.size()));
    return *this;
}

StringBase& StringBase::append(const tWideChar* text)
{
    if (text == nullptr) return *this;
    const std::size_t count = wideLength(text);
    if (count == 0) return *this;
    // The text may lie in this string's own buffer, which growing can move.
    const bool own = holds(text);
    const std::size_t offset = own ? static_cast<std::size_t>(text - m_begin) : 0;
    if (makeRoom(count) && own) text = m_begin + offset;
    // The text ends at or before the current end, so it never overlaps the units written.
    std::copy_n(text, count, m_end);
    m_end += count;
    *m_end = 0;
    return *this;
}

StringBase& StringBase::append(const StringBase& other)
{
    if (other.empty()) return *this;
    const std::size_t count = other.size();
    // other may be this string: its buffer is read only after growing.
    makeRoom(count);
    std::copy_n(other.m_begin, count, m_end);
    m_end += count;
    *m_end = 0;
    return *this;
}

StringBase& StringBase::append(std::size_t count, tWideChar unit)
{
    if (count == 0) return *this;
    makeRoom(count);
    std::fill_n(m_end, count, unit);
    m_end += count;
    *m_end = 0;
    return *this;
}

const tWideChar* StringBase::c_str() const noexcept
{
    return m_begin == nullptr ? kEmpty : m_begin;
}

void StringBase::swap(StringBase& other) noexcept
{
    std::swap(m_begin, other.m_begin);
    std::swap(m_end, other.m_end);
    std::swap(m_capacityEnd, other.m_capacityEnd);
}

bool operator==(const StringBase& a, const StringBase& b) noexcept
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

void StringBase::initialize(const tWideChar* text, std::size_t length)
{
    m_begin = allocateUnits(length + 1);
    m_end = std::copy_n(text, length, m_begin);
    *m_end = 0;
    m_capacityEnd = m_end;
}

void StringBase::assignUnits(const tWideChar* text, std::size_t length)
{
    const std::size_t capacity = this->capacity();
    if (m_begin == nullptr || length > capacity || capacity > 2 * length) {
        // A new buffer is filled before the old one is returned: the text may lie in the old one,
        // and a refused allocation leaves the string untouched.
        tWideChar* fresh = allocateUnits(length + 1);
        std::copy_n(text, length, fresh);
        fresh[length] = 0;
        CoTaskMemFree(m_begin);
        m_begin = fresh;
        m_end = fresh + length;
        m_capacityEnd = m_end;
        return;
    }
    // In place; the text may be a later part of this string, so it is moved rather than copied.
    if (length != 0) std::memmove(m_begin, text, length * sizeof(tWideChar));
    m_end = m_begin + length;
    *m_end = 0;
}

bool StringBase::makeRoom(std::size_t count)
{
    if (count <= static_cast<std::size_t>(m_capacityEnd - m_end)) return false;
    const std::size_t length = size();
    if (count > UINT32_MAX - length) QV_DSC_THROW(OutOfRange);
    const std::size_t needed = length + count;
    if (needed > kMaxGrownLength) QV_DSC_THROW(OutOfRange);
    std::size_t capacity = 2 * needed;
    void* grown = CoTaskMemRealloc(m_begin, (capacity + 1) * sizeof(tWideChar));
    if (grown == nullptr) {
        capacity = needed;
        grown = CoTaskMemRealloc(m_begin, (capacity + 1) * sizeof(tWideChar));
        if (grown == nullptr) throw std::bad_alloc();
    }
    m_begin = static_cast<tWideChar*>(grown);
    m_end = m_begin + length;
    m_capacityEnd = m_begin + capacity;
    return true;
}

bool StringBase::holds(const tWideChar* text) const noexcept
{
    const std::less<const tWideChar*> before;
    return m_begin != nullptr && !before(text, m_begin) && !before(m_capacityEnd, text);
}

} // namespace qv::dsc
