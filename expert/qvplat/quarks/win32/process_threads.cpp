/*
 * Counts the threads of this process in a system-wide snapshot, on request only those whose
 * description begins with a prefix.
 */
#include "qvplat/quarks/process_threads.h"

#include "thread_description.h"

#include <windows.h>

#include <tlhelp32.h>

#include <cstring>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

namespace {

// A thread that ended after the snapshot can no longer be opened and counts as no match.
bool nameBegins(DWORD threadId, const char* prefix) noexcept
{
    const HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, threadId);
    if (thread == nullptr) return false;
    char name[64] = {};
    const bool named = threadDescription(thread, name, sizeof name);
    CloseHandle(thread);
    return named && std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

} // namespace

// A snapshot lists the threads of every process; those of this one are counted.
std::size_t countProcessThreads(const char* namePrefix) noexcept
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    // This call reports failure with INVALID_HANDLE_VALUE, not null. The answer 0 cannot be a real
    // total, since the calling thread exists.
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    const DWORD process = GetCurrentProcessId();
    std::size_t count = 0;
    THREADENTRY32 entry{};
    // Thread32First fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more != FALSE;
         more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == process &&
            (namePrefix == nullptr || nameBegins(entry.th32ThreadID, namePrefix)))
            ++count;
        // The calls store in dwSize how many bytes they filled, so the full size is restored for
        // the next one.
        entry.dwSize = sizeof entry;
    }
    CloseHandle(snapshot);
    return count;
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
