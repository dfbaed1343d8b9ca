// A link manager that lacks the entry points its build names (LACKS_<entry point>), for the tests
// of a library that cannot be bound. The wrapper never gets as far as calling what it has; if it
// did, every call would answer kIncompleteLibraryAnswer.
#include "incomplete_link_manager.h"

#include "qvdrivers/qvkylmgr.h"

#ifndef LACKS_kylManager_initialize
int32_t kylManager_initialize(uint32_t, uint32_t*)
{
    return kIncompleteLibraryAnswer;
}
#endif

#ifndef LACKS_kylManager_finalize
int32_t kylManager_finalize(uint32_t)
{
    return kIncompleteLibraryAnswer;
}
#endif

#ifndef LACKS_kylManager_waitForNotification
int32_t kylManager_waitForNotification(uint32_t, uintptr_t)
{
    return kIncompleteLibraryAnswer;
}
#endif

#ifndef LACKS_kylManager_getDeviceHandle
int32_t kylManager_getDeviceHandle(uint32_t, uintptr_t, uintptr_t, uintptr_t, uint32_t*)
{
    return kIncompleteLibraryAnswer;
}
#endif

#ifndef LACKS_kylManager_getDeviceHandles
int32_t kylManager_getDeviceHandles(uint32_t, uint32_t*, uint64_t*)
{
    return kIncompleteLibraryAnswer;
}
#endif

#ifndef LACKS_kylManager_getDeviceAttributeI32
int32_t kylManager_getDeviceAttributeI32(uint32_t, uint32_t, uint32_t, int32_t*)
{
    return kIncompleteLibraryAnswer;
}
#endif

#ifndef LACKS_kylManager_getDeviceAttributeUTF8
int32_t kylManager_getDeviceAttributeUTF8(uint32_t, uint32_t, uint32_t, char*)
{
    return kIncompleteLibraryAnswer;
}
#endif
