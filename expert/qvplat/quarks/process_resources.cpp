#include "qvplat/quarks/process_resources.h"

#include "qvplat/quarks/process_resources_backend.h"
#include "qvplat/quarks/process_threads.h"

#include <vector>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

namespace {

// Every key is taken until none is left (or more than any system has), then all are given back.
std::size_t freeThreadKeys() noexcept
{
    std::vector<uint64_t> taken;
    try {
        taken.reserve(4096);
    } catch (...) {
        return 0;
    }
    uint64_t key = 0;
    while (taken.size() < taken.capacity() && resources::takeThreadKey(key))
        taken.push_back(key);
    for (const uint64_t each : taken)
        resources::giveBackThreadKey(each);
    return taken.size();
}

} // namespace

tProcessResources processResources() noexcept
{
    tProcessResources figures;
    figures.residentBytes = resources::residentBytes();
    figures.threads = countProcessThreads();
    figures.descriptors = resources::openDescriptors();
    figures.freeThreadKeys = freeThreadKeys();
    return figures;
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
