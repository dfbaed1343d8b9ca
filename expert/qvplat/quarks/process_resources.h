// What the process holds now, for tests and benchmarks that show a component gives back all it
// takes: over many rounds of loading and using it these figures stay flat.
#pragma once

#include <cstddef>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

struct tProcessResources {
    // Memory resident now (Windows: the working set).
    std::size_t residentBytes = 0;
    // Threads, the caller's included.
    std::size_t threads = 0;
    // Open file descriptors (Windows: open handles).
    std::size_t descriptors = 0;
    // Thread-specific keys still to be had: TLS indexes on Windows, pthread keys on POSIX.
    std::size_t freeThreadKeys = 0;
};

// Reads the figures; a figure the system cannot tell stays 0. To count the free thread-specific
// keys it takes every one for a moment: call it while no other thread of the process may need
// one (while no component under test runs).
tProcessResources processResources() noexcept;

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
