// The exit codes of kylpkg, as its help and the README list them.
#pragma once

namespace kylpkg {

enum eExitCode : int {
    kExitSuccess = 0,      // written; or an update with the package would succeed
    kExitRefused = 1,      // an update with the package would be refused or fail
    kExitUsage = 2,        // a wrong command line
    kExitFile = 3,         // a file that cannot be read or written, or no memory left
    kExitIgnoredBlock = 4, // an update would succeed, but bytes that look like a block are ignored
};

} // namespace kylpkg
