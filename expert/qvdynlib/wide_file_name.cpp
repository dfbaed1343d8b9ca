#include "wide_file_name.h"

#include "status/platform_codes.h"

#include <algorithm>
#include <new>

namespace nQvKylConfixExpert_15_0 {

namespace {

// Bytes of the sequence that lead starts; 1 for a byte that starts none (a stray continuation
// byte, 0xF8 to 0xFF), which then stands for itself.
std::size_t sequenceLength(unsigned char lead) noexcept
{
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// The first allocation is large enough for any name the driver wrappers pass.
constexpr std::size_t kMinimumCapacity = 127;

constexpr tWideChar kEmptyText[1] = {};

} // namespace

cWideFileName::cWideFileName(const char* utf8, std::size_t length, qverr::Status& status) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8);
    std::size_t at = 0;
    while (at < length) {
        const unsigned char lead = bytes[at];
        std::size_t size = sequenceLength(lead);
        uint32_t codePoint = lead;
        // A sequence cut short by the end of the name is not decoded: its lead byte stands for
        // itself like any other byte that starts no sequence, and the bytes after it follow as
        // stray bytes. Nothing past the end is read.
        if (size > length - at) size = 1;
        if (size > 1) {
            codePoint = lead & (0x7Fu >> size);
            for (std::size_t i = 1; i < size; ++i)
                codePoint = (codePoint << 6) | (bytes[at + i] & 0x3Fu);
        }
        if (!appendCodePoint(codePoint)) {
            m_units.reset();
            m_length = 0;
            m_capacity = 0;
            m_converted = false;
            using qverr::qvplaterr_memoryFull;
            QVERR_SET(status, qvplaterr_memoryFull);
            return;
        }
        at += size;
    }
    if (m_units) m_units[m_length] = 0;
}

const tWideChar* cWideFileName::text() const noexcept
{
    return m_units ? m_units.get() : kEmptyText;
}

bool cWideFileName::appendCodePoint(uint32_t codePoint) noexcept
{
    if (codePoint < 0x10000) {
        if (!reserve(m_length + 2)) return false;
        m_units[m_length++] = tWideChar(codePoint);
        return true;
    }
    // Above the basic plane: a surrogate pair.
    if (!reserve(m_length + 3)) return false;
    m_units[m_length++] = tWideChar(0xD7C0 + (codePoint >> 10));
    m_units[m_length++] = tWideChar(0xDC00 + (codePoint & 0x3FF));
    return true;
}

// Makes room for needed units (the NUL included), growing by half at least.
bool cWideFileName::reserve(std::size_t needed) noexcept
{
    if (needed <= m_capacity) return true;
    const std::size_t capacity = std::max({kMinimumCapacity, needed, m_capacity + m_capacity / 2});
    std::unique_ptr<tWideChar[]> units(new (std::nothrow) tWideChar[capacity]);
    if (!units) return false;
    std::copy_n(m_units.get(), m_length, units.get());
    m_units = std::move(units);
    m_capacity = capacity;
    return true;
}

} // namespace nQvKylConfixExpert_15_0
