#include "qvplat/quarks/guid.h"

#include "file_descriptor.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

namespace {

// Fills the buffer from the kernel's random source; false when it cannot be read.
bool readRandomBytes(unsigned char* buffer, std::size_t size) noexcept
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = getrandom(buffer + done, size - done, 0);
        if (got > 0) {
            done += std::size_t(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && errno == ENOSYS) {
            break; // a kernel older than the call: read the device instead
        } else {
            return false;
        }
    }
    if (done == size) return true;

    const tFileDescriptor device(open("/dev/urandom", O_RDONLY | O_CLOEXEC));
    if (!device.isOpen()) return false;
    while (done < size) {
        const ssize_t got = read(device.get(), buffer + done, size - done);
        if (got > 0) {
            done += std::size_t(got);
        } else if (!(got < 0 && errno == EINTR)) {
            break;
        }
    }
    return done == size;
}

} // namespace

HRESULT createGuid(GUID& out) noexcept
{
    unsigned char bytes[sizeof(GUID)];
    if (!readRandomBytes(bytes, sizeof bytes)) return E_FAIL;
    std::memcpy(&out, bytes, sizeof out);
    // Version 4 (random) in the top four bits of the third field, and the variant of RFC 4122
    // (binary 10) in the top two bits of the fourth.
    out.Data3 = uint16_t((out.Data3 & 0x0FFF) | 0x4000);
    out.Data4[0] = uint8_t((out.Data4[0] & 0x3F) | 0x80);
    return S_OK;
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
