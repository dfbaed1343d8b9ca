// The two commands of kylpkg, given their parsed options. Each writes its output and its one
// line of error, and answers the exit code.
#pragma once

#include "exit_codes.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace kylpkg {

struct tBuildOptions {
    std::string output;
    int format = 4;
    std::string models = "QV PCIe-KX16";
    std::string version;
    std::vector<std::string> images; // TARGET:VERSION:FILE each, in block order
};

eExitCode runBuild(const tBuildOptions& options, std::ostream& out, std::ostream& err);

struct tInspectOptions {
    std::string file;
    bool json = false;
};

eExitCode runInspect(const tInspectOptions& options, std::ostream& out, std::ostream& err);

} // namespace kylpkg
