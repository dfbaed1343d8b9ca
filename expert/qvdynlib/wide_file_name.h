// The UTF-16 form of a library file name, as the system's loader takes it.
#pragma once

#include "qvplat/quarks/wide_char.h"
#include "status/status.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace nQvKylConfixExpert_15_0 {

using nQVPLAT000::quarks::tWideChar;

// Converts a UTF-8 name byte by byte into NUL-terminated UTF-16. Continuation bytes are not
// validated: the names come from this library itself, and a malformed name only makes the load
// fail. A byte that cannot start a sequence is taken as the code point of its value.
class cWideFileName {
public:
    // Converts length bytes of utf8. When the buffer cannot be allocated the status is set to
    // qvplaterr_memoryFull and the name stays empty.
    cWideFileName(const char* utf8, std::size_t length, qverr::Status& status) noexcept;

    cWideFileName(const cWideFileName&) = delete;
    cWideFileName& operator=(const cWideFileName&) = delete;

    // NUL-terminated; the empty text when nothing was converted.
    const tWideChar* text() const noexcept;
    std::size_t length() const noexcept { return m_length; }

    // False when the conversion ran out of memory.
    bool converted() const noexcept { return m_converted; }

private:
    bool appendCodePoint(uint32_t codePoint) noexcept;
    bool reserve(std::size_t needed) noexcept;

    std::unique_ptr<tWideChar[]> m_units;
    std::size_t m_length = 0;
    std::size_t m_capacity = 0; // units, the terminating NUL included
    bool m_converted = true;
};

} // namespace nQvKylConfixExpert_15_0
