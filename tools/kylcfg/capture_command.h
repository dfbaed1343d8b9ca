// kylcfg capture: the expert with the recording driver libraries in front of the real ones, and
// a fixed survey through the host interfaces, written to a capture file that the simulated
// system can replay (QVKYL_SIM_TOPOLOGY=FILE). It never starts a firmware update.
#pragma once

#include "commands.h"

#include <string>

namespace kylcfg {

struct tCaptureOptions {
    std::string file;
    std::string drivers;     // where the real driver libraries are; empty: the system's places
    double watchSeconds = 0; // how long to wait for chassis changes; 0: not at all
    bool withDiagnostics = false;
};

// library: the expert library to load (empty: the default places).
eExitCode runCapture(const std::string& library, const tCaptureOptions& options,
                     const tOutput& output);

} // namespace kylcfg
