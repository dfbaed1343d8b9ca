// Whether the process runs with administrative rights (token elevation on Windows, effective
// user id 0 elsewhere).
#pragma once

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

bool isProcessElevated() noexcept;

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
