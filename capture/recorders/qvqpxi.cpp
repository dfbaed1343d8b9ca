// The recording chassis query library: every entry point forwards to the real qvqpxi and is
// recorded, the caller's status record passed on as it came.
#include "qvdrivers/qvqpxi.h"
#include "recorded_call.h"

using namespace qvkylcap::recorder;

uintptr_t qvqpxi_openPXISession(uint32_t options, qverr::Status* status)
{
    return QVKYLCAP_FORWARD(qvqpxi_openPXISession, Scalar(options), StatusRecord(status));
}

uintptr_t qvqpxi_openChassisByNumber(uintptr_t session, uint32_t number, qverr::Status* status)
{
    return QVKYLCAP_FORWARD(qvqpxi_openChassisByNumber, Scalar(session), Scalar(number),
                            StatusRecord(status));
}

uintptr_t qvqpxi_openSlotByNumber(uintptr_t chassis, uint32_t number, qverr::Status* status)
{
    return QVKYLCAP_FORWARD(qvqpxi_openSlotByNumber, Scalar(chassis), Scalar(number),
                            StatusRecord(status));
}

uintptr_t qvqpxi_openDeviceByAddr(uintptr_t session, uint64_t address, qverr::Status* status)
{
    return QVKYLCAP_FORWARD(qvqpxi_openDeviceByAddr, Scalar(session), Scalar(address),
                            StatusRecord(status));
}

uintptr_t qvqpxi_openContainingItem(uintptr_t item, uint32_t kind, qverr::Status* status)
{
    return QVKYLCAP_FORWARD(qvqpxi_openContainingItem, Scalar(item), Scalar(kind),
                            StatusRecord(status));
}

uint32_t qvqpxi_getU32Attribute(uintptr_t item, uint32_t attribute, qverr::Status* status)
{
    return QVKYLCAP_FORWARD(qvqpxi_getU32Attribute, Scalar(item), Scalar(attribute),
                            StatusRecord(status));
}

uintptr_t qvqpxi_getStringAttribute(uintptr_t item, uint32_t attribute, qverr::Status* status)
{
    return QVKYLCAP_FORWARD(qvqpxi_getStringAttribute, Scalar(item), Scalar(attribute),
                            StatusRecord(status));
}

uintptr_t qvqpxi_getItemContainer(uintptr_t item, uint32_t kind, qverr::Status* status)
{
    return QVKYLCAP_FORWARD(qvqpxi_getItemContainer, Scalar(item), Scalar(kind),
                            StatusRecord(status));
}

uintptr_t qvqpxi_duplicateItemContainer(uintptr_t container, qverr::Status* status)
{
    return QVKYLCAP_FORWARD(qvqpxi_duplicateItemContainer, Scalar(container), StatusRecord(status));
}

uint64_t qvqpxi_ItemIterator_begin(uintptr_t container, qverr::Status* status)
{
    return QVKYLCAP_FORWARD(qvqpxi_ItemIterator_begin, Scalar(container), StatusRecord(status));
}

uintptr_t qvqpxi_ItemIterator_nextItem(uintptr_t container, uint64_t* iterator,
                                       qverr::Status* status)
{
    return QVKYLCAP_FORWARD(qvqpxi_ItemIterator_nextItem, Scalar(container), Pointee(iterator),
                            StatusRecord(status));
}

uint64_t qvqpxi_ItemIterator_end(uintptr_t container, qverr::Status* status)
{
    return QVKYLCAP_FORWARD(qvqpxi_ItemIterator_end, Scalar(container), StatusRecord(status));
}

void qvqpxi_destroyItemContainer(uintptr_t container)
{
    QVKYLCAP_FORWARD(qvqpxi_destroyItemContainer, Scalar(container));
}

uintptr_t qvqpxi_duplicate(uintptr_t item, qverr::Status* status)
{
    return QVKYLCAP_FORWARD(qvqpxi_duplicate, Scalar(item), StatusRecord(status));
}

void qvqpxi_close(uintptr_t item)
{
    QVKYLCAP_FORWARD(qvqpxi_close, Scalar(item));
}

uint32_t qvqpxi_waitForSessionInvalidation(uintptr_t session, uint32_t timeout,
                                           qverr::Status* status)
{
    return QVKYLCAP_FORWARD(qvqpxi_waitForSessionInvalidation, Scalar(session), Scalar(timeout),
                            StatusRecord(status));
}

void qvqpxi_cancelWaitForInvalidation(uintptr_t session)
{
    QVKYLCAP_FORWARD(qvqpxi_cancelWaitForInvalidation, Scalar(session));
}
