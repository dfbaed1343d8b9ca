// The chassis query library: every entry point forwards to the simulated system.
#include "entry_tables.h"

namespace {

// Taken when the library is loaded, before any call can come: a function-local static's guard,
// at the same address in every load of the library, would keep what ThreadSanitizer saw of it in
// an earlier load.
const QvKylSimChassisQueryEntries& g_entries = *qvkylsim_chassisQueryEntries();

const QvKylSimChassisQueryEntries& entries()
{
    return g_entries;
}

} // namespace

// Failure is reported through the status record, and the answer is then normally 0. A nonzero
// handle alone does not prove success: under QVKYLSIM_KEEP_RESULT an open handle comes back
// together with a negative status and still has to be closed.
uintptr_t qvqpxi_openPXISession(uint32_t options, qverr::Status* status)
{
    return entries().openPXISession(options, status);
}

uintptr_t qvqpxi_openChassisByNumber(uintptr_t session, uint32_t number, qverr::Status* status)
{
    return entries().openChassisByNumber(session, number, status);
}

uintptr_t qvqpxi_openSlotByNumber(uintptr_t chassis, uint32_t number, qverr::Status* status)
{
    return entries().openSlotByNumber(chassis, number, status);
}

uintptr_t qvqpxi_openDeviceByAddr(uintptr_t session, uint64_t address, qverr::Status* status)
{
    return entries().openDeviceByAddr(session, address, status);
}

uintptr_t qvqpxi_openContainingItem(uintptr_t item, uint32_t kind, qverr::Status* status)
{
    return entries().openContainingItem(item, kind, status);
}

// A failed call answers 0, which could also be an attribute's value, so the status has to be
// checked to tell them apart.
uint32_t qvqpxi_getU32Attribute(uintptr_t item, uint32_t attribute, qverr::Status* status)
{
    return entries().getU32Attribute(item, attribute, status);
}

uintptr_t qvqpxi_getStringAttribute(uintptr_t item, uint32_t attribute, qverr::Status* status)
{
    return entries().getStringAttribute(item, attribute, status);
}

uintptr_t qvqpxi_getItemContainer(uintptr_t item, uint32_t kind, qverr::Status* status)
{
    return entries().getItemContainer(item, kind, status);
}

uintptr_t qvqpxi_duplicateItemContainer(uintptr_t container, qverr::Status* status)
{
    return entries().duplicateItemContainer(container, status);
}

uint64_t qvqpxi_ItemIterator_begin(uintptr_t container, qverr::Status* status)
{
    return entries().itemIteratorBegin(container, status);
}

// The iterator is passed by pointer, so the system can move it on between calls;
// qvqpxi_ItemIterator_begin supplies its first value.
uintptr_t qvqpxi_ItemIterator_nextItem(uintptr_t container, uint64_t* iterator,
                                       qverr::Status* status)
{
    return entries().itemIteratorNextItem(container, iterator, status);
}

uint64_t qvqpxi_ItemIterator_end(uintptr_t container, qverr::Status* status)
{
    return entries().itemIteratorEnd(container, status);
}

// Takes no status record and answers nothing, so no status can be injected here; the same holds
// for qvqpxi_close and qvqpxi_cancelWaitForInvalidation.
void qvqpxi_destroyItemContainer(uintptr_t container)
{
    entries().destroyItemContainer(container);
}

uintptr_t qvqpxi_duplicate(uintptr_t item, qverr::Status* status)
{
    return entries().duplicate(item, status);
}

void qvqpxi_close(uintptr_t item)
{
    entries().close(item);
}

// May block the calling thread inside the system, so a cancel has to come from another thread.
uint32_t qvqpxi_waitForSessionInvalidation(uintptr_t session, uint32_t timeout,
                                           qverr::Status* status)
{
    return entries().waitForSessionInvalidation(session, timeout, status);
}

void qvqpxi_cancelWaitForInvalidation(uintptr_t session)
{
    entries().cancelWaitForInvalidation(session);
}
