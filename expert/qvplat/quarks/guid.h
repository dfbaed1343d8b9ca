// New globally unique identifiers (CoCreateGuid on Windows; 16 random bytes in the version-4
// layout elsewhere).
#pragma once

#include <qvkylcfe/cxbase.h>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

HRESULT createGuid(GUID& out) noexcept;

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
