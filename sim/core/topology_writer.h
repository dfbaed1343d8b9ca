// A topology as the JSON text a topology file holds, which readTopology reads back to the same
// topology: for a person to edit, such as the system a capture shows.
#pragma once

#include "topology.h"

#include <string>

namespace qvsim {

// comment, when not empty, becomes the top-level "comment".
std::string writeTopology(const Topology& topology, const std::string& comment);

} // namespace qvsim
