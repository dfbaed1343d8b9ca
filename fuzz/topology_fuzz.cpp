// Arbitrary bytes as the topology of the simulated system: the reader either accepts them or
// refuses them with a position inside the text, and never crashes.
#include "topology_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto result = qvsim::readTopology(text);
    if (const auto* refusal = std::get_if<qvsim::TopologyRefusal>(&result)) {
        if (refusal->offset > size || refusal->reason.empty()) std::abort();
    }
    return 0;
}
