// Text-encoding conversions of the driver tools: the system's ANSI code page to UTF-16, and
// UTF-16 to UTF-8. Both refuse invalid input instead of replacing it, report through a
// tPlatStatus and never throw; a failure leaves the output as it was.
#pragma once

#include "qvplat/quarks/wide_char.h"
#include "status/plat_status.h"

#include <string>

namespace nQvPxiDriverTools_1_0 {

using qverr::tPlatStatus;
using tWideChar = nQvKylConfixExpert_15_0::nQVPLAT000::quarks::tWideChar;
using tWideString = nQvKylConfixExpert_15_0::nQVPLAT000::quarks::tWideString;

// A NUL-terminated text in the ANSI code page to UTF-16; null gives the empty text. Characters
// the code page cannot map set kToolsErrInvalidData, other conversion failures
// kToolsErrConversionFailed, running out of memory qvplaterr_memoryFull.
void ansiToWide(const char* text, tWideString& out, tPlatStatus& status) noexcept;

// A NUL-terminated UTF-16 text to UTF-8; null gives the empty text. Failures as for ansiToWide
// (an unpaired surrogate is invalid input).
void wideToUtf8(const tWideChar* text, std::string& out, tPlatStatus& status) noexcept;

} // namespace nQvPxiDriverTools_1_0
