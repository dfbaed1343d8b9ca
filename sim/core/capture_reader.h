// Reads a capture (the JSON lines kylcfg capture writes, qvkylcap/capture_format.h) into the
// simulated system it shows: the devices with their handles and attributes (unavailable ones
// too), the bridges at the slot paths the expert looked up, the cabled-PCIe cards with their
// texts, the chassis of the switchboxes' chassis texts, and every failure a library answered as
// a failure of the same call. The first answer of each call is the one the system gives.
#pragma once

#include "call_identity.h"
#include "topology.h"

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qvsim {

struct CaptureReading {
    Topology topology;
    std::set<CallIdentity> answered; // every call the capture holds
    // Why the capture was read only as far as it is whole ("57: the line is cut short"), or
    // empty; and what of it the system cannot replay.
    std::string cutShort;
    std::vector<std::string> notes;
};

struct CaptureRefusal {
    std::size_t line; // from 1
    std::string reason;
};

// Whether the text's first line is a capture's header rather than a topology.
bool looksLikeCapture(std::string_view text);

// The capture, or why it cannot be read at all (an unknown format version, a header that is
// not one).
std::variant<CaptureReading, CaptureRefusal> readCapture(std::string_view text);

} // namespace qvsim
