// The writes of a capture file, the same on every platform: into the mapped step where the write
// lies at or after it, through the file behind it.
#include "capture_platform.h"

#include <cstring>

namespace qvkylcap::platform {

bool tCaptureFile::writeAt(uint64_t offset, const char* bytes, std::size_t length,
                           std::string& error)
{
    while (length > 0) {
        if (m_window != nullptr && offset < m_windowStart) {
            // Behind the mapped step (the header): written through the file, which the system
            // keeps one with the mapping.
            const std::size_t written = writeThroughFile(offset, bytes, length, error);
            if (written == 0) return false;
            bytes += written;
            length -= written;
            offset += written;
            continue;
        }
        if (m_window == nullptr || offset >= m_windowStart + m_windowSize) {
            if (!mapAt(offset, error)) return false;
        }
        const uint64_t room = m_windowStart + m_windowSize - offset;
        const std::size_t chunk = length < room ? length : std::size_t(room);
        std::memcpy(m_window + (offset - m_windowStart), bytes, chunk);
        bytes += chunk;
        length -= chunk;
        offset += chunk;
        if (offset > m_written) m_written = offset;
    }
    return true;
}

} // namespace qvkylcap::platform
