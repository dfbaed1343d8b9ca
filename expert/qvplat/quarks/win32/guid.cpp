/*
 * Passes the request to CoCreateGuid and returns its HRESULT unchanged.
 */
#include "qvplat/quarks/guid.h"

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

HRESULT createGuid(GUID& out) noexcept
{
    return CoCreateGuid(&out);
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
