// A bridge library that lacks the entry points its build names (LACKS_<entry point>), for the
// tests of a library that binds only in part. Every entry point it has answers
// kIncompleteLibraryAnswer and touches nothing.
#include "incomplete_bridge_library.h"

#include "qvdrivers/qvpcibrd.h"

#ifndef LACKS_QvPciBrd_OpenSession
int32_t QvPciBrd_OpenSession(uint32_t, uint32_t*)
{
    // The answer is 1, and the session out parameter keeps whatever the caller had stored there,
    // so no session handle comes back.
    return kIncompleteLibraryAnswer;
}
#endif

#ifndef LACKS_QvPciBrd_CloseSession
// No state is kept between calls, so the answer is the same for a session that was never opened or
// is closed twice.
int32_t QvPciBrd_CloseSession(uint32_t)
{
    return kIncompleteLibraryAnswer;
}
#endif

#ifndef LACKS_QvPciBrd_FindBridgesByPciIds
int32_t QvPciBrd_FindBridgesByPciIds(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t*,
                                     uint32_t*)
{
    return kIncompleteLibraryAnswer;
}
#endif

#ifndef LACKS_QvPciBrd_FindBridgeByAddress
int32_t QvPciBrd_FindBridgeByAddress(uint32_t, uint8_t, uint8_t, uint8_t, uint32_t*)
{
    return kIncompleteLibraryAnswer;
}
#endif

#ifndef LACKS_QvPciBrd_FindBridgeBySlotPath
int32_t QvPciBrd_FindBridgeBySlotPath(uint32_t, const char*, uint32_t*)
{
    return kIncompleteLibraryAnswer;
}
#endif

#ifndef LACKS_QvPciBrd_FindParentBridgeForBus
int32_t QvPciBrd_FindParentBridgeForBus(uint32_t, uint8_t, uint32_t*)
{
    return kIncompleteLibraryAnswer;
}
#endif

#ifndef LACKS_QvPciBrd_GetBridgeParent
// With LACKS_QvPciBrd_GetBridgeParent and LACKS_QvPciBrd_EepromUpdate both defined, the other
// sixteen functions remain, which is the set the header describes for pcibrd_without_parent.dll.
int32_t QvPciBrd_GetBridgeParent(uint32_t, uint32_t, uint32_t*)
{
    return kIncompleteLibraryAnswer;
}
#endif

#ifndef LACKS_QvPciBrd_GetBridgeChildren
// Neither pointer is written, so a caller that goes on after the warning works with its own
// starting values.
int32_t QvPciBrd_GetBridgeChildren(uint32_t, uint32_t, uint32_t*, uint32_t*)
{
    return kIncompleteLibraryAnswer;
}
#endif

#ifndef LACKS_QvPciBrd_GetBusChildren
int32_t QvPciBrd_GetBusChildren(uint32_t, uint8_t, uint32_t*, uint32_t*)
{
    return kIncompleteLibraryAnswer;
}
#endif

#ifndef LACKS_QvPciBrd_GetRootBuses
int32_t QvPciBrd_GetRootBuses(uint32_t, uint8_t*, uint32_t*)
{
    return kIncompleteLibraryAnswer;
}
#endif

#ifndef LACKS_QvPciBrd_GetBridgeAddress
int32_t QvPciBrd_GetBridgeAddress(uint32_t, uint32_t, uint8_t*, uint8_t*, uint8_t*)
{
    return kIncompleteLibraryAnswer;
}
#endif

#ifndef LACKS_QvPciBrd_GetBridgeSlotPath
// The text buffer is not even terminated; it reads as a string only if the caller initialised it.
int32_t QvPciBrd_GetBridgeSlotPath(uint32_t, uint32_t, char*, uint32_t*)
{
    return kIncompleteLibraryAnswer;
}
#endif

#ifndef LACKS_QvPciBrd_GetBridgeIds
int32_t QvPciBrd_GetBridgeIds(uint32_t, uint32_t, uint32_t*, uint32_t*, uint32_t*, uint32_t*)
{
    return kIncompleteLibraryAnswer;
}
#endif

#ifndef LACKS_QvPciBrd_SetAttributeU32
// The value is dropped: a following QvPciBrd_GetAttributeU32 leaves its out parameter unwritten
// instead of handing the value back.
int32_t QvPciBrd_SetAttributeU32(uint32_t, uint32_t, uint32_t, uint32_t)
{
    return kIncompleteLibraryAnswer;
}
#endif

#ifndef LACKS_QvPciBrd_GetAttributeU32
int32_t QvPciBrd_GetAttributeU32(uint32_t, uint32_t, uint32_t, uint32_t*)
{
    return kIncompleteLibraryAnswer;
}
#endif

#ifndef LACKS_QvPciBrd_OpenBridge
int32_t QvPciBrd_OpenBridge(uint32_t, uint32_t)
{
    return kIncompleteLibraryAnswer;
}
#endif

#ifndef LACKS_QvPciBrd_CloseBridge
int32_t QvPciBrd_CloseBridge(uint32_t, uint32_t)
{
    return kIncompleteLibraryAnswer;
}
#endif

#ifndef LACKS_QvPciBrd_EepromUpdate
// The untyped pointer is never dereferenced, so a test may pass null here.
int32_t QvPciBrd_EepromUpdate(uint32_t, uint32_t, uint16_t, uint16_t, uint32_t, uint32_t, uint32_t,
                              void*)
{
    return kIncompleteLibraryAnswer;
}
#endif
