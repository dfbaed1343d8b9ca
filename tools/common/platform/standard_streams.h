// What the tools ask of the system about their standard streams. Each platform has its own
// implementation (platform/posix, platform/win32), chosen by CMake.
#pragma once

#include "common/result_stream.h"

#include <cstddef>
#include <optional>

namespace qvtool::platform {

// Writes all the bytes to standard output (on Windows, each LF as CR LF), or answers why not.
std::optional<tWriteFailure> writeStandardOutput(const char* bytes, std::size_t count);

// Makes a write to a pipe whose reader has gone answer a failure instead of ending the process
// (POSIX delivers SIGPIPE for it): a tool then ends when it chooses, never half-way through a
// firmware update.
void keepRunningOnClosedPipes() noexcept;

} // namespace qvtool::platform
