// Standard output as the tools write their results to it: a stream that remembers why a write
// failed (a closed pipe, a full disk), so that the tool can end as the usual tools do (quietly
// for a closed pipe, with one line and exit code 3 otherwise) instead of losing the output
// unnoticed.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace qvtool {

struct tWriteFailure {
    bool closedPipe = false; // the reader went away
    std::string reason;      // the system's words, for any other failure
};

// Writes all of the bytes, or answers why it could not.
using tWriteFunction = std::function<std::optional<tWriteFailure>(const char*, std::size_t)>;

class tResultStream : public std::ostream {
public:
    explicit tResultStream(tWriteFunction write);
    ~tResultStream() override;

    // The first failure of a write; later output is dropped once one failed.
    const std::optional<tWriteFailure>& failure() const noexcept;

private:
    class tBuffer;
    std::unique_ptr<tBuffer> m_buffer;
};

// The process's standard output (its file descriptor or handle, unbuffered by the C library).
tResultStream& standardOutput();

// The exit code of a tool whose command answered code, once its output is flushed: code when
// every write succeeded, else 3 (failed); report gets the sentence for a failure, unless the
// reader of a pipe has gone, after which the usual tools end quietly. results is out when out
// can tell why a write failed, else null.
int exitCodeAfterOutput(std::ostream& out, const tResultStream* results, int code,
                        const std::function<void(const std::string&)>& report);

} // namespace qvtool
