// Arbitrary bytes as the topology of the simulated system: the reader either accepts them or
// refuses them with a position inside the text, and never crashes. The position is turned into
// the line and column a person is shown, as the simulated system does.
#include "json_position.h"
#include "topology_reader.h"

#include <algorithm>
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
        const qvsim::TextPosition position = qvsim::positionOf(text, refusal->offset);
        const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        if (position.line < 1 || position.line > lines + 1) std::abort();
        if (position.column < 1 || position.column > refusal->offset + 1) std::abort();
    }
    return 0;
}
