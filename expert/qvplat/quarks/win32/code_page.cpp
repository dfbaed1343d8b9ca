/*
 * Hands both conversions to Win32 and returns the error beside the result, where 0 characters
 * means failure.
 */
#include "qvplat/quarks/code_page.h"

#include <windows.h>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

// Callers' values go to the system unchanged, so these constants must equal the Win32 ones.
static_assert(kCodePageAnsi == CP_ACP && kCodePageUtf8 == CP_UTF8);
static_assert(kMultiByteFailOnInvalid == MB_ERR_INVALID_CHARS);
static_assert(kWideCharFailOnInvalid == WC_ERR_INVALID_CHARS);
static_assert(kWin32ErrorInsufficientBuffer == ERROR_INSUFFICIENT_BUFFER);
static_assert(kWin32ErrorNoUnicodeTranslation == ERROR_NO_UNICODE_TRANSLATION);

int multiByteToWide(uint32_t codePage, uint32_t flags, const char* text, int length, tWideChar* out,
                    int outCapacity, uint32_t& error) noexcept
{
    const int result = MultiByteToWideChar(codePage, flags, text, length, out, outCapacity);
    // Read only after a failure, since a call that succeeds need not reset the last error.
    error = result == 0 ? GetLastError() : 0;
    return result;
}

int wideToMultiByte(uint32_t codePage, uint32_t flags, const tWideChar* text, int length, char* out,
                    int outCapacity, uint32_t& error) noexcept
{
    // The two last arguments, a default character and its flag, must be null for UTF-8.
    const int result =
        WideCharToMultiByte(codePage, flags, text, length, out, outCapacity, nullptr, nullptr);
    error = result == 0 ? GetLastError() : 0;
    return result;
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
