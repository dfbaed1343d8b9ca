// How the expert answers the host for a failure of the driver layer: the status code of a
// qverr::Exception becomes a result code through a fixed table.
#pragma once

#include <cstdint>

namespace nQvKylConfixExpert_15_0 {

// The result code for a status code: the driver codes listed in the driver table; every other
// code (the unlisted driver codes -388829 to -388807, the platform layer's codes, warnings,
// success) through the platform table, whose default is E_FAIL.
int32_t translateStatusCode(int32_t statusCode) noexcept;

// For the expert's translateException, called while an exception is in flight: rethrows it,
// answers the translated code of a qverr::Exception, and lets every other exception leave.
int32_t translateStatusException();

} // namespace nQvKylConfixExpert_15_0
