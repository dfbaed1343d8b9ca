// The two commands of kylpkg, given their parsed options. Each writes its results to out, its
// warnings to err, and answers its exit code; a failure leaves as tToolFailure.
#pragma once

#include "exit_codes.h"

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

namespace kylpkg {

// What kylpkg reports as its one line of error, and the exit code it ends with.
class tToolFailure : public std::runtime_error {
public:
    tToolFailure(eExitCode exitCode, const std::string& message)
        : std::runtime_error(message), m_exitCode(exitCode)
    {
    }
    eExitCode exitCode() const noexcept { return m_exitCode; }

private:
    eExitCode m_exitCode;
};

struct tOutput {
    std::ostream& out; // results
    std::ostream& err; // warnings
    bool json = false;
};

struct tBuildOptions {
    std::string output;
    int format = 4;
    std::string models = "QV PCIe-KX16";
    std::string version;
    std::vector<std::string> images; // TARGET:VERSION:FILE each, in block order
};

eExitCode runBuild(const tBuildOptions& options, const tOutput& output);

struct tInspectOptions {
    std::string file;
};

eExitCode runInspect(const tInspectOptions& options, const tOutput& output);

} // namespace kylpkg
