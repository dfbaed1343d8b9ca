// What each backend reads of the process for processResources (process_resources.cpp puts the
// figures together).
#pragma once

#include <cstddef>
#include <cstdint>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks::resources {

// 0 when the system cannot tell.
std::size_t residentBytes() noexcept;
std::size_t openDescriptors() noexcept;

// Takes one thread-specific key of the process; false when none is left.
bool takeThreadKey(uint64_t& key) noexcept;
void giveBackThreadKey(uint64_t key) noexcept;

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks::resources
