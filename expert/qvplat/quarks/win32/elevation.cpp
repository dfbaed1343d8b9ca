/*
 * Reads from the token of the current process whether it runs elevated. A failure to open or query
 * the token also answers false, so false does not prove that the process is not elevated.
 */
#include "qvplat/quarks/elevation.h"

#include <windows.h>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

namespace {

class tScopedHandle {
public:
    tScopedHandle() = default;
    ~tScopedHandle()
    {
        if (m_handle != nullptr) CloseHandle(m_handle);
    }
    tScopedHandle(const tScopedHandle&) = delete;
    tScopedHandle& operator=(const tScopedHandle&) = delete;

    // For a call that fills in the handle; use it only while empty, or the earlier handle is never
    // closed.
    HANDLE* receive() noexcept { return &m_handle; }
    HANDLE get() const noexcept { return m_handle; }

private:
    HANDLE m_handle = nullptr;
};

} // namespace

bool isProcessElevated() noexcept
{
    tScopedHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive())) return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size))
        return false;
    return elevation.TokenIsElevated != 0;
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
