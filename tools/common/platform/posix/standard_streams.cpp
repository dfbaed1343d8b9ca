/*
 * Sends bytes straight to the descriptor, repeating after partial writes until none are left, and
 * turns a closed pipe into an ordinary error.
 */
#include "platform/standard_streams.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace qvtool::platform {

std::optional<tWriteFailure> writeStandardOutput(const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes, count);
        // A signal interrupted the call before anything was written, so the same bytes are tried
        // again.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write of 0 bytes sets no errno, hence EIO.
            const int reason = written < 0 ? errno : EIO;
            return tWriteFailure{reason == EPIPE, std::strerror(reason)};
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return std::nullopt;
}

void keepRunningOnClosedPipes() noexcept
{
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace qvtool::platform
