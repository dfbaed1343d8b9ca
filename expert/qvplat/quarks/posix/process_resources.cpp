#include "qvplat/quarks/process_resources_backend.h"

#include <dirent.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks::resources {

// The second figure of /proc/self/statm is the resident size in pages.
std::size_t residentBytes() noexcept
{
    std::FILE* const statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    unsigned long size = 0, resident = 0;
    const bool read = std::fscanf(statm, "%lu %lu", &size, &resident) == 2;
    std::fclose(statm);
    const long page = sysconf(_SC_PAGESIZE);
    return read && page > 0 ? resident * static_cast<std::size_t>(page) : 0;
}

// Every open descriptor has an entry in /proc/self/fd; the one reading it is left out.
std::size_t openDescriptors() noexcept
{
    DIR* const descriptors = opendir("/proc/self/fd");
    if (descriptors == nullptr) return 0;
    std::size_t count = 0;
    while (const dirent* entry = readdir(descriptors))
        if (entry->d_name[0] != '.') ++count;
    closedir(descriptors);
    return count > 0 ? count - 1 : 0;
}

bool takeThreadKey(uint64_t& key) noexcept
{
    pthread_key_t taken{};
    if (pthread_key_create(&taken, nullptr) != 0) return false;
    key = taken;
    return true;
}

void giveBackThreadKey(uint64_t key) noexcept
{
    pthread_key_delete(static_cast<pthread_key_t>(key));
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks::resources
