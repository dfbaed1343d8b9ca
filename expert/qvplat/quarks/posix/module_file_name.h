// The file the POSIX loader opens for a library named the Windows way.
#pragma once

#include <string>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

// "x.dll" (".dll" in any case) becomes "libx.so" in the same directory, so that the names the
// expert knows its libraries by work on both platforms; any other name is used as it is.
// Answers false when memory runs out.
bool moduleFileName(const char* name, std::string& fileName) noexcept;

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
