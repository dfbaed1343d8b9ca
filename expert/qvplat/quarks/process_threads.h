// How many threads the process runs now, for tests that show a component leaves none behind.
#pragma once

#include <cstddef>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

// The threads of the calling process, the caller's included; with a prefix, only those whose
// name (as the platform reports it, cut as the platform cuts it) begins with it. 0 when the
// system cannot tell.
std::size_t countProcessThreads(const char* namePrefix = nullptr) noexcept;

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
