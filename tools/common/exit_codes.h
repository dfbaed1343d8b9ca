// The exit codes of kylcfg and kylpkg: one table for both tools, as their help, their manual pages
// and the README list it.
#pragma once

namespace qvtool {

enum eExitCode : int {
    kExitSuccess = 0,      // done
    kExitRefused = 1,      // refused: nothing was done
    kExitUsage = 2,        // a wrong command line, or a file named on it that cannot be read
    kExitFailed = 3,       // taken on and failed
    kExitNotLoadable = 4,  // the expert library cannot be loaded or started
    kExitIgnoredBlock = 5, // a package that would update, with bytes after its last block
};

struct tExitCodeText {
    eExitCode code;
    const char* meaning;
};

// Every code with what it means, in order.
inline constexpr tExitCodeText kExitCodeTexts[] = {
    {kExitSuccess, "done"},
    {kExitRefused,
     "refused, nothing was done: the expert refused the request (an unknown item, an operation "
     "the item does not offer, an update it does not accept, a tag it does not publish), the "
     "question before an update was not answered yes, or kylpkg inspect finds that an update "
     "with the package would be refused or fail"},
    {kExitUsage, "a wrong command line, or a file named on it that cannot be read"},
    {kExitFailed,
     "failed: the request was taken on and failed, its answer did not come in time, the output "
     "could not be written, or no memory was left"},
    {kExitNotLoadable, "kylcfg: the expert library cannot be loaded or started"},
    {kExitIgnoredBlock,
     "kylpkg inspect: an update with the package would succeed, but bytes after its last block "
     "look like a block and are passed over"},
};

} // namespace qvtool
