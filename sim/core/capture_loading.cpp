// The simulated system made from a capture in place of a topology.
#include "capture_reader.h"
#include "qvkylsim/control.h"
#include "simulated_system.h"

#include <cstdio>

namespace qvsim {

int32_t SimulatedSystem::loadCapture(std::string_view text, const std::string& source)
{
    auto outcome = readCapture(text);
    if (const auto* refusal = std::get_if<CaptureRefusal>(&outcome))
        return refuse(source + ":" + std::to_string(refusal->line) + ": " + refusal->reason);
    CaptureReading& reading = std::get<CaptureReading>(outcome);
    if (!reading.cutShort.empty())
        std::fprintf(stderr, "qvkylsim: capture read as far as it is whole: %s:%s\n",
                     source.c_str(), reading.cutShort.c_str());
    for (const std::string& note : reading.notes)
        std::fprintf(stderr, "qvkylsim: %s: %s\n", source.c_str(), note.c_str());
    install(std::move(reading.topology));
    m_replay.emplace(source, std::move(reading.answered));
    m_hardwarePresent = true;
    m_topologyError.clear();
    invalidateChassisSessions();
    return QVKYLSIM_OK;
}

} // namespace qvsim
