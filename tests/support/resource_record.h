// The figures of the process at chosen rounds of a soak, and whether they stayed flat: the last
// figures against those of a reference round, taken once what the first rounds start for good
// (the system's own caches, the threads a system starts on first use) is there. Memory may move
// a little with the allocator's caches; threads, descriptors and thread-specific keys must come
// back exactly.
#pragma once

#include "qvplat/quarks/process_resources.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace qvhost {

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;

constexpr double kResidentTolerance = 0.05;

struct ResourceSample {
    std::size_t round = 0;
    quarks::tProcessResources resources;
};

class ResourceRecord {
public:
    // The figures now, as those after the given round (0: before the first).
    void take(std::size_t round) { m_samples.push_back({round, quarks::processResources()}); }

    const std::vector<ResourceSample>& samples() const noexcept { return m_samples; }

    // What changed from the sample of the reference round to the last sample, in words; empty
    // when everything stayed flat. Resident memory is left out when judgeResident is false.
    std::string changes(std::size_t referenceRound, bool judgeResident = true) const
    {
        const ResourceSample* reference = nullptr;
        for (const ResourceSample& sample : m_samples)
            if (sample.round == referenceRound) reference = &sample;
        if (reference == nullptr || m_samples.empty()) return "no sample of the reference round";
        const quarks::tProcessResources& from = reference->resources;
        const quarks::tProcessResources& to = m_samples.back().resources;
        std::string changed;
        const auto differs = [&](const char* what, std::size_t before, std::size_t after) {
            if (before != after) changed += describe(what, before, after);
        };
        const double resident = static_cast<double>(to.residentBytes);
        const double allowed = static_cast<double>(from.residentBytes) * kResidentTolerance;
        if (judgeResident &&
            std::fabs(resident - static_cast<double>(from.residentBytes)) > allowed)
            changed +=
                describe("resident bytes (by more than 5 %)", from.residentBytes, to.residentBytes);
        differs("threads", from.threads, to.threads);
        differs("descriptors", from.descriptors, to.descriptors);
        differs("free thread-specific keys", from.freeThreadKeys, to.freeThreadKeys);
        return changed;
    }

    // One line per sample: the round, resident memory, threads, descriptors (Windows: handles)
    // and free thread-specific keys (Windows: TLS indexes).
    std::string table() const
    {
        std::string text = "   round  resident KiB  threads  descriptors  free keys\n";
        for (const ResourceSample& sample : m_samples) {
            char line[128];
            std::snprintf(line, sizeof line, "%8zu  %12zu  %7zu  %11zu  %9zu\n", sample.round,
                          sample.resources.residentBytes / 1024, sample.resources.threads,
                          sample.resources.descriptors, sample.resources.freeThreadKeys);
            text += line;
        }
        return text;
    }

private:
    static std::string describe(const char* what, std::size_t before, std::size_t after)
    {
        char text[160];
        std::snprintf(text, sizeof text, "%s: %zu at the reference, %zu at the end; ", what, before,
                      after);
        return text;
    }

    std::vector<ResourceSample> m_samples;
};

} // namespace qvhost
