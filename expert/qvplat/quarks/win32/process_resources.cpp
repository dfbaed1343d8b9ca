#include "qvplat/quarks/process_resources_backend.h"

#include <windows.h>

#include <psapi.h>

#include <cstdint>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks::resources {

// The working set.
std::size_t residentBytes() noexcept
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return counters.WorkingSetSize;
}

// The open handles. Handle values are multiples of 4, given out from the lowest free one: every
// value is asked about until a long run of values without a handle follows the last one found
// (Wine answers 0 to GetProcessHandleCount).
std::size_t openDescriptors() noexcept
{
    constexpr uintptr_t kStep = 4;
    constexpr uintptr_t kEmptyRunThatEnds = 4096 * kStep;
    std::size_t count = 0;
    uintptr_t last = 0;
    for (uintptr_t value = kStep; value - last <= kEmptyRunThatEnds; value += kStep) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            ++count;
            last = value;
        }
    }
    return count;
}

// A TLS index.
bool takeThreadKey(uint64_t& key) noexcept
{
    const DWORD index = TlsAlloc();
    if (index == TLS_OUT_OF_INDEXES) return false;
    key = index;
    return true;
}

void giveBackThreadKey(uint64_t key) noexcept
{
    TlsFree(static_cast<DWORD>(key));
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks::resources
