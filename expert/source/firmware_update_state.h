// The firmware update states of a PCIe-KX16 item and the percentages beside them: the host
// contract's own values, under the expert's names.
#pragma once

#include <qvkylcfe/cxexpert.h>

namespace nQvKylConfixExpert_15_0 {

using ::kFwPercentDone;
using ::kFwPercentUnknown;
using ::kFwStateFailed;
using ::kFwStateIdle;
using ::kFwStateSucceeded;
using ::kFwStateUpdating;

} // namespace nQvKylConfixExpert_15_0
