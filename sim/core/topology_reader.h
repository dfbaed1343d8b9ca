// Reads a topology from its JSON text and checks it: every value the simulated system relies on
// must be there, of its type and in its range, and nothing may be given twice.
#pragma once

#include "topology.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace qvsim {

struct TopologyRefusal {
    std::size_t offset; // byte offset in the text of what the reason is about
    std::string reason;
};

std::variant<Topology, TopologyRefusal> readTopology(std::string_view text);

} // namespace qvsim
