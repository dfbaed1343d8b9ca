/*
 * Reads and writes whole files through C streams, and turns errno into the text of a failure. Both
 * functions clear errno first, so that an old value is not reported as the reason.
 */
#include "file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace kylpkg {

namespace {

struct tFileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using tFile = std::unique_ptr<std::FILE, tFileCloser>;

std::string reasonOf(int error)
{
    return std::strerror(error);
}

} // namespace

bool readFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    errno = 0;
    const tFile file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = reasonOf(errno);
        return false;
    }
    // Cleared only once the file is open; after a read error the vector holds what was read so
    // far.
    bytes.clear();
    uint8_t chunk[64 * 1024];
    for (;;) {
        const std::size_t read = std::fread(chunk, 1, sizeof chunk, file.get());
        bytes.insert(bytes.end(), chunk, chunk + read);
        // A short read means the end or an error, which ferror tells apart below.
        if (read < sizeof chunk) break;
    }
    if (std::ferror(file.get())) {
        error = errno != 0 ? reasonOf(errno) : "read error";
        return false;
    }
    return true;
}

bool writeFileBytes(const std::string& path, const std::string& bytes, std::string& error)
{
    errno = 0;
    tFile file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        error = reasonOf(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    // Saved at once, because fclose may change errno.
    const int writeError = errno;
    // Closing flushes the buffer, so a full disk may show only here. release keeps the deleter
    // from closing the file twice.
    const bool closed = std::fclose(file.release()) == 0;
    if (!written || !closed) {
        error = reasonOf(writeError != 0 ? writeError : errno);
        return false;
    }
    return true;
}

} // namespace kylpkg
