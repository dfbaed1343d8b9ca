// The link manager library: every entry point forwards to the simulated system.
#include "entry_tables.h"

namespace {

// Taken when the library is loaded, before any call can come: a function-local static's guard,
// at the same address in every load of the library, would keep what ThreadSanitizer saw of it in
// an earlier load.
const QvKylSimLinkManagerEntries& g_entries = *qvkylsim_linkManagerEntries();

const QvKylSimLinkManagerEntries& entries()
{
    return g_entries;
}

} // namespace

int32_t kylManager_initialize(uint32_t options, uint32_t* session)
{
    return entries().initialize(options, session);
}

int32_t kylManager_finalize(uint32_t session)
{
    return entries().finalize(session);
}

int32_t kylManager_waitForNotification(uint32_t session, uintptr_t value)
{
    return entries().waitForNotification(session, value);
}

// The unused arguments are passed on as well, so the system sees the call as it was made.
int32_t kylManager_getDeviceHandle(uint32_t session, uintptr_t index, uintptr_t unused1,
                                   uintptr_t unused2, uint32_t* handle)
{
    return entries().getDeviceHandle(session, index, unused1, unused2, handle);
}

int32_t kylManager_getDeviceHandles(uint32_t session, uint32_t* handles, uint64_t* count)
{
    return entries().getDeviceHandles(session, handles, count);
}

int32_t kylManager_getDeviceAttributeI32(uint32_t session, uint32_t device, uint32_t attribute,
                                         int32_t* value)
{
    return entries().getDeviceAttributeI32(session, device, attribute, value);
}

// No size is passed: the caller's buffer must offer the 256 bytes that the link manager may fill.
int32_t kylManager_getDeviceAttributeUTF8(uint32_t session, uint32_t device, uint32_t attribute,
                                          char* text)
{
    return entries().getDeviceAttributeUTF8(session, device, attribute, text);
}
