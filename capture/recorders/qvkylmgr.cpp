// The recording link manager: every entry point forwards to the real qvkylmgr and is recorded.
#include "qvdrivers/qvkylmgr.h"
#include "recorded_call.h"

using namespace qvkylcap::recorder;

int32_t kylManager_initialize(uint32_t options, uint32_t* session)
{
    return QVKYLCAP_FORWARD(kylManager_initialize, Scalar(options), Pointee(session));
}

int32_t kylManager_finalize(uint32_t session)
{
    return QVKYLCAP_FORWARD(kylManager_finalize, Scalar(session));
}

int32_t kylManager_waitForNotification(uint32_t session, uintptr_t value)
{
    return QVKYLCAP_FORWARD(kylManager_waitForNotification, Scalar(session), Scalar(value));
}

int32_t kylManager_getDeviceHandle(uint32_t session, uintptr_t index, uintptr_t unused1,
                                   uintptr_t unused2, uint32_t* handle)
{
    return QVKYLCAP_FORWARD(kylManager_getDeviceHandle, Scalar(session), Scalar(index),
                            Scalar(unused1), Scalar(unused2), Pointee(handle));
}

int32_t kylManager_getDeviceHandles(uint32_t session, uint32_t* handles, uint64_t* count)
{
    const int32_t answer = QVKYLCAP_FORWARD(kylManager_getDeviceHandles, Scalar(session),
                                            OutArray(handles, count), Pointee(count));
    if (handles != nullptr && count != nullptr && answer >= 0) qvkylcap_noteDevices(*count);
    return answer;
}

int32_t kylManager_getDeviceAttributeI32(uint32_t session, uint32_t device, uint32_t attribute,
                                         int32_t* value)
{
    return QVKYLCAP_FORWARD(kylManager_getDeviceAttributeI32, Scalar(session), Scalar(device),
                            Scalar(attribute), Pointee(value));
}

int32_t kylManager_getDeviceAttributeUTF8(uint32_t session, uint32_t device, uint32_t attribute,
                                          char* text)
{
    return QVKYLCAP_FORWARD(kylManager_getDeviceAttributeUTF8, Scalar(session), Scalar(device),
                            Scalar(attribute), FixedText(text));
}
