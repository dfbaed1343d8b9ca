/*
 * Elevated means an effective user id of 0, whoever started the process.
 */
#include "qvplat/quarks/elevation.h"

#include <unistd.h>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

bool isProcessElevated() noexcept
{
    return geteuid() == 0;
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
