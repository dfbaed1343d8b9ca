#include "qvplat/quarks/process_resources.h"

#include "qvplat/quarks/process_threads.h"

#include <windows.h>

#include <psapi.h>

#include <cstdint>
#include <vector>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

namespace {

std::size_t workingSet() noexcept
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return counters.WorkingSetSize;
}

// Handle values are multiples of 4, given out from the lowest free one: every value is asked
// about until a long run of values without a handle follows the last one found. (Wine answers 0
// to GetProcessHandleCount.)
std::size_t openHandles() noexcept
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

std::size_t freeTlsIndexes() noexcept
{
    std::vector<DWORD> taken;
    try {
        taken.reserve(4096);
    } catch (...) {
        return 0;
    }
    while (taken.size() < taken.capacity()) {
        const DWORD index = TlsAlloc();
        if (index == TLS_OUT_OF_INDEXES) break;
        taken.push_back(index);
    }
    for (const DWORD each : taken)
        TlsFree(each);
    return taken.size();
}

} // namespace

tProcessResources processResources() noexcept
{
    tProcessResources resources;
    resources.residentBytes = workingSet();
    resources.threads = countProcessThreads();
    resources.descriptors = openHandles();
    resources.freeThreadKeys = freeTlsIndexes();
    return resources;
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
