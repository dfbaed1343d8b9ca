// The commands of kylcfg, given the expert and their parsed options. Each writes its output
// (text for people, or JSON) and answers its exit code; a failure leaves as tCommandError.
#pragma once

#include "exit_codes.h"
#include "expert_session.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace kylcfg {

struct tOutput {
    std::ostream& out;
    bool json = false;
    bool terminal = false; // standard output is a terminal: progress may redraw its line
};

eExitCode runInfo(tExpertSession& session, const tOutput& output);

struct tListOptions {
    bool tree = false;
};
eExitCode runList(tExpertSession& session, const tListOptions& options, const tOutput& output);

struct tShowOptions {
    std::vector<std::string> names;
    bool all = false;
};
eExitCode runShow(tExpertSession& session, const tShowOptions& options, const tOutput& output);

struct tGetOptions {
    std::string name;
    std::vector<std::string> tags;
    bool noDefer = false;
    double timeoutSeconds = 10;
};
eExitCode runGet(tExpertSession& session, const tGetOptions& options, const tOutput& output);

struct tWatchOptions {
    unsigned count = 0;        // 0: no limit
    double timeoutSeconds = 0; // 0: no limit
};
eExitCode runWatch(tExpertSession& session, const tWatchOptions& options, const tOutput& output);

struct tDiagOptions {
    std::string name;
    uint32_t flag = 0;
};
eExitCode runDiag(tExpertSession& session, const tDiagOptions& options, const tOutput& output);

struct tUpdateOptions {
    std::string name;
    std::string package;
    bool force = false;
    bool noWait = false;
};
eExitCode runUpdate(tExpertSession& session, const tUpdateOptions& options, const tOutput& output);

} // namespace kylcfg
