// The exit codes of kylcfg, as its help and the README list them.
#pragma once

namespace kylcfg {

enum eExitCode : int {
    kExitSuccess = 0,     // done (an update that finds the card current included)
    kExitRefused = 1,     // the expert refused the request: nothing was done
    kExitUsage = 2,       // a wrong command line, or a file named on it that cannot be read
    kExitFailed = 3,      // the request was taken on and failed, or its answer did not come
    kExitNotLoadable = 4, // the expert library cannot be loaded or started
};

// The list for --help.
inline constexpr const char* kExitCodeHelp =
    "Exit codes:\n"
    "  0  done\n"
    "  1  refused by the expert (an unknown item, an operation the item does not offer, an\n"
    "     update it does not accept, a tag it does not publish): nothing was done\n"
    "  2  a wrong command line, or a file named on it that cannot be read\n"
    "  3  failed: the request was taken on and failed, or its answer did not come in time\n"
    "  4  the expert library cannot be loaded or started";

} // namespace kylcfg
