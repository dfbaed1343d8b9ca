// kylcfg: a configuration host on the command line. It loads the expert library as any host does
// (by path, createKylConfixExpert, Initialize) and calls nothing but the host interfaces.
#include "exit_codes.h"
#include "platform/system.h"
#include "program.h"

#include "common/platform/standard_streams.h"
#include "common/result_stream.h"

#include <cstdio>
#include <iostream>

int main(int argc, char** argv)
{
    using namespace kylcfg;
    qvtool::platform::keepRunningOnClosedPipes();
    try {
        qvtool::tResultStream& results = qvtool::standardOutput();
        const tProgramStreams streams{
            results, std::cerr, std::cin, platform::isTerminal(stderr), platform::isTerminal(stdin),
            &results};
        return runProgram(platform::commandLineArguments(argc, argv), streams);
    } catch (...) {
        std::fputs("kylcfg: an unexpected failure\n", stderr);
        return kExitFailed;
    }
}
