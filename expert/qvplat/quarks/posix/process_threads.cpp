#include "qvplat/quarks/process_threads.h"

#include <dirent.h>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

// Every thread has a directory of its own under /proc/self/task.
std::size_t countProcessThreads() noexcept
{
    DIR* const tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return 0;
    std::size_t count = 0;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] != '.') ++count;
    }
    closedir(tasks);
    return count;
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
