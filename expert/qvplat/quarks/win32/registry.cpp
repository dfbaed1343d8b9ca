/*
 * Reads, writes and deletes registry data under HKEY_LOCAL_MACHINE and answers Win32 error codes,
 * 0 for success. Readers open a key with openLocalMachineKey, call queryValue on it and give it
 * back with closeKey, whereas the write and delete functions open what they need for a single
 * call. The two reading functions first ask a hook, whose nonzero answer is returned in place of
 * the system's.
 */
#include "qvplat/quarks/registry.h"

#include "qvplat/quarks/registry_read_hook.h"

#include <windows.h>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

// Access rights, value types and error codes cross this interface as plain numbers, so they must
// equal the Win32 ones.
static_assert(kRegistryReadAccess == KEY_READ);
static_assert(kRegistryTypeString == REG_SZ && kRegistryTypeExpandString == REG_EXPAND_SZ &&
              kRegistryTypeBinary == REG_BINARY && kRegistryTypeMultiString == REG_MULTI_SZ);
static_assert(kWin32ErrorFileNotFound == ERROR_FILE_NOT_FOUND &&
              kWin32ErrorAccessDenied == ERROR_ACCESS_DENIED &&
              kWin32ErrorMoreData == ERROR_MORE_DATA &&
              kWin32ErrorInvalidName == ERROR_INVALID_NAME);

namespace {

// Closes a key opened for one operation.
class tScopedKey {
public:
    tScopedKey() = default;
    ~tScopedKey()
    {
        if (m_key != nullptr) RegCloseKey(m_key);
    }
    tScopedKey(const tScopedKey&) = delete;
    tScopedKey& operator=(const tScopedKey&) = delete;

    // For a call that opens a key; use it only while empty, or the earlier key is never closed.
    HKEY* receive() noexcept { return &m_key; }
    HKEY get() const noexcept { return m_key; }

private:
    HKEY m_key = nullptr;
};

} // namespace

uint32_t openLocalMachineKey(const char* subKey, uint32_t access, tRegistryKey& key) noexcept
{
    // Cleared before anything can fail, so that after an error the caller holds no stale key.
    key = nullptr;
    if (const uint32_t failure = registryReadHookAnswer(tRegistryRead::openKey)) return failure;
    HKEY opened = nullptr;
    const LONG result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, access, &opened);
    if (result == ERROR_SUCCESS) key = opened;
    return static_cast<uint32_t>(result);
}

uint32_t queryValue(tRegistryKey key, const char* valueName, uint32_t* type, uint8_t* data,
                    uint32_t* size) noexcept
{
    // Asked before the key is checked, so a hook's failure is answered even for a null key.
    if (const uint32_t failure = registryQueryHookAnswer(data)) return failure;
    if (key == nullptr) return ERROR_INVALID_HANDLE;
    // DWORD is a different type from uint32_t here, so the answers pass through locals; a null
    // pointer stays null, which is what tells RegQueryValueExA what is asked.
    DWORD valueType = 0;
    // On the way in this is the capacity of data, on the way out the size of the value.
    DWORD valueSize = size != nullptr ? *size : 0;
    const LONG result = RegQueryValueExA(static_cast<HKEY>(key), valueName, nullptr,
                                         type != nullptr ? &valueType : nullptr, data,
                                         size != nullptr ? &valueSize : nullptr);
    // ERROR_MORE_DATA also carries the size needed: for a binary value of 10 bytes and a capacity
    // of 4, the caller gets that error and *size becomes 10. After other errors the caller's type
    // and size keep their old values.
    if (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) {
        if (type != nullptr) *type = valueType;
        if (size != nullptr) *size = valueSize;
    }
    return static_cast<uint32_t>(result);
}

void closeKey(tRegistryKey key) noexcept
{
    if (key != nullptr) RegCloseKey(static_cast<HKEY>(key));
}

uint32_t writeLocalMachineValue(const char* subKey, const char* valueName, uint32_t type,
                                const void* data, uint32_t size) noexcept
{
    tScopedKey key;
    // Opens the key if it exists and otherwise creates it, with missing parents, so that it
    // survives a restart.
    const LONG created =
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, key.receive(), nullptr);
    if (created != ERROR_SUCCESS) return static_cast<uint32_t>(created);
    // For string types size has to include the terminating NUL.
    return static_cast<uint32_t>(
        RegSetValueExA(key.get(), valueName, 0, type, static_cast<const BYTE*>(data), size));
}

uint32_t deleteLocalMachineValue(const char* subKey, const char* valueName) noexcept
{
    tScopedKey key;
    // Opens without creating, so a missing key is answered as an error and not left behind empty.
    const LONG opened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, KEY_SET_VALUE, key.receive());
    if (opened != ERROR_SUCCESS) return static_cast<uint32_t>(opened);
    return static_cast<uint32_t>(RegDeleteValueA(key.get(), valueName));
}

uint32_t deleteLocalMachineKey(const char* subKey) noexcept
{
    // The key's values go with it, but a key that still has subkeys is not deleted.
    return static_cast<uint32_t>(RegDeleteKeyA(HKEY_LOCAL_MACHINE, subKey));
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
