// A stand-in for the chassis query library that lacks one entry point, qvqpxi_duplicate, for the
// wrapper's test of an incomplete library (the simulated library is always complete). Its other
// entry points fail every call; none is meant to be called.
#include "qvdrivers/qvqpxi.h"

namespace {

void fail(qverr::Status* status)
{
    // The code alone: this library writes no text.
    if (status != nullptr && status->code >= 0) status->code = qvqpxi_api::kQpxiErrInternal;
}

} // namespace

uintptr_t qvqpxi_openPXISession(uint32_t, qverr::Status* status)
{
    fail(status);
    return 0;
}

uintptr_t qvqpxi_openChassisByNumber(uintptr_t, uint32_t, qverr::Status* status)
{
    fail(status);
    return 0;
}

uintptr_t qvqpxi_openSlotByNumber(uintptr_t, uint32_t, qverr::Status* status)
{
    fail(status);
    return 0;
}

uintptr_t qvqpxi_openDeviceByAddr(uintptr_t, uint64_t, qverr::Status* status)
{
    fail(status);
    return 0;
}

uintptr_t qvqpxi_openContainingItem(uintptr_t, uint32_t, qverr::Status* status)
{
    fail(status);
    return 0;
}

uint32_t qvqpxi_getU32Attribute(uintptr_t, uint32_t, qverr::Status* status)
{
    fail(status);
    return 0;
}

uintptr_t qvqpxi_getStringAttribute(uintptr_t, uint32_t, qverr::Status* status)
{
    fail(status);
    return 0;
}

uintptr_t qvqpxi_getItemContainer(uintptr_t, uint32_t, qverr::Status* status)
{
    fail(status);
    return 0;
}

uintptr_t qvqpxi_duplicateItemContainer(uintptr_t, qverr::Status* status)
{
    fail(status);
    return 0;
}

uint64_t qvqpxi_ItemIterator_begin(uintptr_t, qverr::Status* status)
{
    fail(status);
    return 0;
}

uintptr_t qvqpxi_ItemIterator_nextItem(uintptr_t, uint64_t*, qverr::Status* status)
{
    fail(status);
    return 0;
}

uint64_t qvqpxi_ItemIterator_end(uintptr_t, qverr::Status* status)
{
    fail(status);
    return 0;
}

void qvqpxi_destroyItemContainer(uintptr_t) {}

void qvqpxi_close(uintptr_t) {}

uint32_t qvqpxi_waitForSessionInvalidation(uintptr_t, uint32_t, qverr::Status* status)
{
    fail(status);
    return 0;
}

void qvqpxi_cancelWaitForInvalidation(uintptr_t) {}
