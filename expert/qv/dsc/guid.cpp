/*
 * Makes GUIDs through the platform layer and formats them in a fixed local buffer, which is then
 * assigned to the string in one step.
 */
#include "qv/dsc/guid.h"

#include "qv/dsc/exception.h"
#include "qvplat/quarks/guid.h"

#include <cstddef>
#include <cstdint>

namespace qv::dsc {

namespace {

// Writes value as digits uppercase hexadecimal digits at out and answers the position after them.
tWideChar* writeHex(tWideChar* out, uint32_t value, int digits) noexcept
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Highest digit first, leading zeros kept: four digits use shifts 12, 8, 4 and 0, so 0x1E
    // gives 001E.
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        *out++ = static_cast<tWideChar>(kDigits[(value >> shift) & 0xF]);
    return out;
}

} // namespace

GUID MakeGUID()
{
    GUID guid{};
    if (nQvKylConfixExpert_15_0::nQVPLAT000::quarks::createGuid(guid) < 0)
        QV_DSC_THROW(InitializationFailure);
    return guid;
}

void GuidToString(const GUID& guid, StringBase& out)
{
    // 32 digits, 4 hyphens, 2 braces and the terminator make 39.
    tWideChar text[39];
    tWideChar* p = text;
    *p++ = '{';
    p = writeHex(p, guid.Data1, 8);
    *p++ = '-';
    p = writeHex(p, guid.Data2, 4);
    *p++ = '-';
    p = writeHex(p, guid.Data3, 4);
    *p++ = '-';
    for (std::size_t i = 0; i < 8; ++i) {
        // Splits the eight bytes into groups of 4 and 12 digits.
        if (i == 2) *p++ = '-';
        p = writeHex(p, guid.Data4[i], 2);
    }
    *p++ = '}';
    *p = 0;
    out.assign(text);
}

} // namespace qv::dsc
