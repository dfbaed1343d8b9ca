// An elevated process holds the administrators' group enabled in its token; one that is not
// elevated holds it for denying only, or not at all.
#include "qvplat/quarks/elevation_witness.h"

#include <windows.h>

namespace quarkstest {

std::optional<bool> witnessedElevation()
{
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size))
        return std::nullopt;
    BOOL member = FALSE;
    if (!CheckTokenMembership(nullptr, administrators, &member)) return std::nullopt;
    return member != FALSE;
}

} // namespace quarkstest
