// The topology of the simulated system when no topology file is named.
#pragma once

namespace qvsim {

// JSON text: a PCIe-KX16 host card, a plain host card, a switchbox in a chassis and a system
// controller, with the bridges, the cabled-PCIe card and the chassis they need.
extern const char* const kDefaultTopology;

} // namespace qvsim
