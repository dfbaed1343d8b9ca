/*
 * Writes results through the Win32 handle instead of the C library. The text is first copied with
 * its line ends converted, then written in chunks until everything is out or a write fails.
 * Failures come back with the system's text for the error code.
 */
#include "platform/standard_streams.h"

#include "platform/system_error_text.h"

#include <windows.h>

#include <string>

namespace qvtool::platform {

namespace {

std::optional<tWriteFailure> writeAll(HANDLE output, const char* bytes, std::size_t count)
{
    while (count > 0) {
        // At most 64 KiB go out per call, which also keeps the size_t count within a DWORD.
        const DWORD chunk = count > 0x10000 ? 0x10000 : static_cast<DWORD>(count);
        DWORD written = 0;
        if (!WriteFile(output, bytes, chunk, &written, nullptr) || written == 0) {
            const DWORD error = GetLastError();
            return tWriteFailure{error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA,
                                 systemErrorText(error)};
        }
        bytes += written;
        count -= written;
    }
    return std::nullopt;
}

} // namespace

std::optional<tWriteFailure> writeStandardOutput(const char* bytes, std::size_t count)
{
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE)
        return tWriteFailure{false, "there is no standard output"};
    // Text lines end in CR LF on Windows, as the C library writes them to a text stream.
    std::string lines;
    // Room for one line end in 16 bytes; text with shorter lines just makes the string grow.
    lines.reserve(count + count / 16);
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes[i] == '\n') lines += '\r';
        lines += bytes[i];
    }
    return writeAll(output, lines.data(), lines.size());
}

// Windows has no SIGPIPE: WriteFile reports the closed pipe as an error, which writeAll marks as
// closedPipe.
void keepRunningOnClosedPipes() noexcept {}

} // namespace qvtool::platform
