// Reports a chassis query failure into the caller's status record. The record belongs to the
// caller: its text buffer is grown only through the record's own reallocate callback, and its
// invariant (the text NUL-terminated, zeros after it, 'J' in the last byte) is kept.
#pragma once

#include "status/status.h"

#include <cstdint>

namespace qvsim {

struct ReportSite {
    const char* file;
    int line;
    const char* errorConstant;
};

// Takes code under the rule that the first error wins (a record at 0 takes any code, one holding
// a warning only an error, one holding an error nothing). When taken, the text becomes one JSON
// object with "error_constant", "file", "line", "component" ("qvqpxi"), "function" and
// "message"; when the buffer cannot be grown the code is set all the same and the text is left
// as it was. A null record is left alone.
void reportStatus(qverr::Status* status, int32_t code, const ReportSite& site, const char* function,
                  const char* message) noexcept;

} // namespace qvsim

// The site of this place with the code expression's source text.
#define QVSIM_REPORT_SITE(code) (::qvsim::ReportSite{__FILE__, __LINE__, #code})
