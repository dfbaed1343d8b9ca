// Arbitrary bytes as a capture the simulated system replays: the reader refuses them with a line
// inside the text, or reads them as far as they are whole, and never crashes. What it reads must
// be a system the topology file format can hold: written as a topology and read back it is the
// same system.
#include "capture_reader.h"
#include "topology_reader.h"
#include "topology_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    const auto result = qvsim::readCapture(text);
    if (const auto* refusal = std::get_if<qvsim::CaptureRefusal>(&result)) {
        if (refusal->line != 1 || refusal->reason.empty()) std::abort();
        return 0;
    }
    const auto& reading = std::get<qvsim::CaptureReading>(result);
    if (!reading.cutShort.empty()) {
        const std::size_t line = std::strtoull(reading.cutShort.c_str(), nullptr, 10);
        if (line < 2 || line > lines + 2) std::abort();
    }
    const std::string written = qvsim::writeTopology(reading.topology, "");
    const auto again = qvsim::readTopology(written);
    if (!std::holds_alternative<qvsim::Topology>(again)) std::abort();
    if (qvsim::writeTopology(std::get<qvsim::Topology>(again), "") != written) std::abort();
    return 0;
}
