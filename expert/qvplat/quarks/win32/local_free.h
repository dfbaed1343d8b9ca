// Ownership of memory the system allocated with LocalAlloc on the caller's behalf (message texts,
// thread descriptions): std::unique_ptr<T, tLocalFree> returns it with LocalFree.
#pragma once

#include <windows.h>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

struct tLocalFree {
    void operator()(void* memory) const noexcept { LocalFree(memory); }
};

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
