#include "qvplat/quarks/process_threads.h"

#include <windows.h>

#include <tlhelp32.h>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

// A snapshot lists the threads of every process; those of this one are counted.
std::size_t countProcessThreads() noexcept
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    const DWORD process = GetCurrentProcessId();
    std::size_t count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more != FALSE;
         more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == process) ++count;
        entry.dwSize = sizeof entry;
    }
    CloseHandle(snapshot);
    return count;
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
