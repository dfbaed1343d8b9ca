// kylcfg as a program: its command line read, the command run, the errors and the exit code. main
// hands it the process's streams; a test may hand it streams of its own.
#pragma once

#include "common/result_stream.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace kylcfg {

struct tProgramStreams {
    std::ostream& out; // results
    std::ostream& err; // notes and errors
    std::istream& in;  // answers to questions
    bool errTerminal = false;
    bool inTerminal = false;
    // What out is, when it can tell why a write failed (standard output).
    const qvtool::tResultStream* results = nullptr;
};

// Runs kylcfg with its arguments (the program's name first) and answers its exit code.
int runProgram(const std::vector<std::string>& arguments, const tProgramStreams& streams);

// The command line kylcfg parses, with every option of its manual: for tests that hold the two
// to each other.
void describeCommandLine(CLI::App& app);

} // namespace kylcfg
