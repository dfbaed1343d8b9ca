#include "registry_string.h"

#include "pxidrivertools/containers/plat_string.h"
#include "pxidrivertools/text_encoding.h"
#include "qvplat/quarks/registry.h"
#include "status/platform_codes.h"
#include "win32_error_status.h"

#include <algorithm>
#include <new>

namespace nQvPxiDriverTools_1_0 {

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;

namespace {

// An open registry key, closed when it goes out of scope.
class tOpenRegistryKey {
public:
    explicit tOpenRegistryKey(quarks::tRegistryKey key) noexcept : m_key(key) {}
    ~tOpenRegistryKey() { quarks::closeKey(m_key); }
    tOpenRegistryKey(const tOpenRegistryKey&) = delete;
    tOpenRegistryKey& operator=(const tOpenRegistryKey&) = delete;

    quarks::tRegistryKey get() const noexcept { return m_key; }

private:
    quarks::tRegistryKey m_key;
};

// The mapped code takes effect first; the generic failure that follows replaces a warning, so
// no failed call ends as success.
void recordWin32Failure(uint32_t win32Error, tPlatStatus& status) noexcept
{
    QVPLAT_SET(status, platStatusFromWin32Error(win32Error));
    QVPLAT_SET(status, kPlatErrSystemCallFailed);
}

bool isStringType(uint32_t type) noexcept
{
    return type == quarks::kRegistryTypeString || type == quarks::kRegistryTypeExpandString ||
           type == quarks::kRegistryTypeMultiString;
}

// Reads the value's bytes into buffer, which then holds exactly what the registry returned
// followed by a NUL. The size is asked first; the second read is limited to that size, so a value
// that grew in between fails (more data) instead of overrunning the buffer.
bool readValueBytes(uint32_t& type, tPlatString& buffer, tPlatStatus& status) noexcept
{
    quarks::tRegistryKey handle = nullptr;
    uint32_t error =
        quarks::openLocalMachineKey(kRuntimeVersionKey, quarks::kRegistryReadAccess, handle);
    if (error != 0) {
        recordWin32Failure(error, status);
        return false;
    }
    const tOpenRegistryKey key(handle);

    uint32_t size = 0;
    error = quarks::queryValue(key.get(), kRuntimeVersionValue, nullptr, nullptr, &size);
    if (error != 0) {
        recordWin32Failure(error, status);
        return false;
    }

    // An empty value still gets a buffer: without one the read would be a size query.
    buffer.reserve(size, status);
    buffer.resize(size, status);
    if (status.isError()) return false;

    uint32_t received = size;
    error = quarks::queryValue(key.get(), kRuntimeVersionValue, &type,
                               reinterpret_cast<uint8_t*>(buffer.data()), &received);
    if (error != 0) {
        recordWin32Failure(error, status);
        return false;
    }
    buffer.truncate(std::min(received, size));
    return true;
}

// A registry string need not end with its NUL (a multi-string with two); the missing ones are
// added so that the text is complete.
void terminateString(uint32_t type, tPlatString& buffer, tPlatStatus& status) noexcept
{
    const char nul = '\0';
    const auto endsWithNul = [&buffer](uint64_t fromEnd) {
        return buffer.length() >= fromEnd && buffer.data()[buffer.length() - fromEnd] == '\0';
    };
    if (!endsWithNul(1)) {
        buffer.append(&nul, &nul + 1, status);
        if (type == quarks::kRegistryTypeMultiString && !endsWithNul(2)) {
            buffer.append(&nul, &nul + 1, status);
        }
    }
}

// Replaces the ANSI text at the start of buffer with its UTF-8 form.
void convertToUtf8(tPlatString& buffer, tPlatStatus& status) noexcept
{
    tWideString wide;
    ansiToWide(buffer.c_str(), wide, status);
    std::string utf8;
    wideToUtf8(wide.c_str(), utf8, status);
    if (status.isError()) return;
    buffer.clear();
    buffer.append(utf8.data(), utf8.data() + utf8.size(), status);
}

} // namespace

void readRegistryString(uint32_t& type, std::string& out, tPlatStatus& status) noexcept
{
    if (status.isError()) return;
    type = 0;
    out.clear();

    tPlatString buffer;
    uint32_t valueType = 0;
    if (!readValueBytes(valueType, buffer, status)) return;
    if (isStringType(valueType)) {
        terminateString(valueType, buffer, status);
        convertToUtf8(buffer, status);
        if (status.isError()) return;
    }
    try {
        out.assign(buffer.c_str());
    } catch (const std::bad_alloc&) {
        QVPLAT_SET(status, qverr::qvplaterr_memoryFull);
        return;
    }
    type = valueType;
}

} // namespace nQvPxiDriverTools_1_0
