// New GUIDs and their registry text form.
#pragma once

#include "qv/dsc/string_base.h"

#include <qvkylcfe/cxbase.h>

namespace qv::dsc {

// Throws exception::InitializationFailure when the system cannot make one.
GUID MakeGUID();

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in uppercase: the 32-bit and the two 16-bit fields as
// numbers, then the remaining eight bytes in order.
void GuidToString(const GUID& guid, StringBase& out);

} // namespace qv::dsc
