#include "qvplat/quarks/process_resources.h"

#include "qvplat/quarks/process_threads.h"

#include <dirent.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

namespace {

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

std::size_t freeThreadKeys() noexcept
{
    std::vector<pthread_key_t> taken;
    try {
        taken.reserve(4096);
    } catch (...) {
        return 0;
    }
    pthread_key_t key{};
    while (taken.size() < taken.capacity() && pthread_key_create(&key, nullptr) == 0)
        taken.push_back(key);
    for (const pthread_key_t each : taken)
        pthread_key_delete(each);
    return taken.size();
}

} // namespace

tProcessResources processResources() noexcept
{
    tProcessResources resources;
    resources.residentBytes = residentBytes();
    resources.threads = countProcessThreads();
    resources.descriptors = openDescriptors();
    resources.freeThreadKeys = freeThreadKeys();
    return resources;
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
