/*
 * Collects output in a 4096-byte buffer and passes it to a write function when the buffer fills or
 * the stream is flushed. The first failure is kept in the buffer object, which then refuses
 * further output, and this sets the stream's error state. A tool asks for its exit code last,
 * because that call flushes and then looks at the failure.
 */
#include "result_stream.h"

#include "exit_codes.h"
#include "platform/standard_streams.h"

#include <streambuf>
#include <vector>

namespace qvtool {

class tResultStream::tBuffer : public std::streambuf {
public:
    explicit tBuffer(tWriteFunction write) : m_write(std::move(write)), m_bytes(4096)
    {
        setp(m_bytes.data(), m_bytes.data() + m_bytes.size());
    }

    const std::optional<tWriteFailure>& failure() const noexcept { return m_failure; }

protected:
    int_type overflow(int_type c) override
    {
        if (!drain()) return traits_type::eof();
        // c is the character that found the buffer full; drain has just emptied it, so there is
        // room. An eof here asks for the drain alone.
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override { return drain() ? 0 : -1; }

private:
    // Hands the buffered bytes to the write function; false once a write has failed.
    bool drain()
    {
        const std::size_t count = static_cast<std::size_t>(pptr() - pbase());
        // The buffer is emptied even after a failure, so dropped output does not pile up. setp
        // leaves the bytes in place for the write below.
        setp(m_bytes.data(), m_bytes.data() + m_bytes.size());
        if (m_failure) return false;
        if (count != 0) m_failure = m_write(m_bytes.data(), count);
        return !m_failure;
    }

    tWriteFunction m_write;
    std::vector<char> m_bytes;
    std::optional<tWriteFailure> m_failure;
};

tResultStream::tResultStream(tWriteFunction write)
    : std::ostream(nullptr), m_buffer(std::make_unique<tBuffer>(std::move(write)))
{
    // The ostream base is constructed before m_buffer exists, so it starts with none; rdbuf also
    // clears the error state that this left.
    rdbuf(m_buffer.get());
}

tResultStream::~tResultStream()
{
    // m_buffer is still alive here, but gone by the time the base destructor runs.
    flush();
}

const std::optional<tWriteFailure>& tResultStream::failure() const noexcept
{
    return m_buffer->failure();
}

int exitCodeAfterOutput(std::ostream& out, const tResultStream* results, int code,
                        const std::function<void(const std::string&)>& report)
{
    // Buffered output may fail only now, so the flush has to come before the check.
    out.flush();
    if (results == nullptr || !results->failure()) return code;
    if (!results->failure()->closedPipe)
        report("cannot write the output: " + results->failure()->reason);
    return kExitFailed;
}

tResultStream& standardOutput()
{
    static tResultStream stream(&platform::writeStandardOutput);
    return stream;
}

} // namespace qvtool
