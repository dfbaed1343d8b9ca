// The commands of kylcfg, given the expert and their parsed options. Each writes its results to
// standard output (text for people, or JSON), its notes to standard error, and answers its exit
// code; a failure leaves as tCommandError.
#pragma once

#include "exit_codes.h"
#include "expert_session.h"
#include "item_selection.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace kylcfg {

class tCommandError;

struct tOutput {
    std::ostream& out; // results
    std::ostream& err; // notes and errors
    std::istream& in;  // answers to questions
    std::string command;
    bool json = false;
    bool quiet = false;       // no notes
    bool verbose = false;     // more detail in notes
    bool errTerminal = false; // notes may redraw their line
    bool inTerminal = false;  // a person can answer a question

    // One line of note on standard error, unless quiet; results written so far come first.
    void note(const std::string& line) const;
    // The one error line of a failure that does not end the command (one item of many).
    void error(const tCommandError& failure) const;
};

eExitCode runInfo(tExpertSession& session, const tOutput& output);

struct tListOptions {
    bool tree = false;
    bool namesOnly = false;
    tSelection selection;
};
eExitCode runList(tExpertSession& session, const tListOptions& options, const tOutput& output);

struct tShowOptions {
    std::vector<std::string> names;
    bool all = false;
    tSelection selection;
};
eExitCode runShow(tExpertSession& session, const tShowOptions& options, const tOutput& output);

struct tGetOptions {
    tItemChoice item;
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
    tItemChoice item;
    uint32_t flag = 0;
};
eExitCode runDiag(tExpertSession& session, const tDiagOptions& options, const tOutput& output);

struct tUpdateOptions {
    tItemChoice item;
    std::string package;
    bool force = false;
    bool yes = false;
};
eExitCode runUpdate(tExpertSession& session, const tUpdateOptions& options, const tOutput& output);

// Needs no expert.
eExitCode runHistory(const tOutput& output);

// kylcfg's version, and the expert it would load (libraryPath empty: the default one).
eExitCode runVersion(const std::string& libraryPath, const tOutput& output);

} // namespace kylcfg
