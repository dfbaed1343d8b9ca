#include "qvplat/quarks/process_threads.h"

#include <dirent.h>

#include <cstdio>
#include <cstring>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

namespace {

// Whether the thread's name, in /proc/self/task/<id>/comm, begins with prefix.
bool nameBegins(const char* threadId, const char* prefix) noexcept
{
    // Room for any directory entry's name.
    char path[sizeof "/proc/self/task/" + sizeof(dirent::d_name) + sizeof "/comm"];
    std::snprintf(path, sizeof path, "/proc/self/task/%s/comm", threadId);
    std::FILE* const comm = std::fopen(path, "r");
    if (comm == nullptr) return false;
    char name[32] = {};
    const bool read = std::fgets(name, sizeof name, comm) != nullptr;
    std::fclose(comm);
    return read && std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// One pass over /proc/self/task, where every thread has a directory of its own.
std::size_t countOnce(const char* namePrefix) noexcept
{
    DIR* const tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return 0;
    std::size_t count = 0;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        if (namePrefix == nullptr || nameBegins(entry->d_name, namePrefix)) ++count;
    }
    closedir(tasks);
    return count;
}

} // namespace

// The directory is read by position in the list of threads: a thread that ends during a pass
// moves the ones after it up, and the pass can step over one of them. So passes are made until
// two in a row agree.
std::size_t countProcessThreads(const char* namePrefix) noexcept
{
    std::size_t count = countOnce(namePrefix);
    for (int pass = 0; pass < 100; ++pass) {
        const std::size_t again = countOnce(namePrefix);
        if (again == count) break;
        count = again;
    }
    return count;
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
