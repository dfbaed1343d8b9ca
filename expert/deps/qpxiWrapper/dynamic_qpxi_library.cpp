/*
 * Binds the entry points of the chassis query library to function pointers at run time and
 * forwards the calls of the QPXILibrary interface to them. The constructor loads the module and
 * fills the pointers, reporting through a status record; create wraps it and turns a reported
 * failure into an exception. After that the pointers do not change, and an operation is a single
 * indirect call with the caller's arguments and status passed on untouched. Handles are plain
 * integers that this class neither tracks nor closes.
 */
#include "dynamic_qpxi_library.h"

#include "deps/driver_library_binding.h"
#include "status/local_status.h"

#include <boost/make_shared.hpp>

namespace qvqpxi {

using nQvKylConfixExpert_15_0::bindEntryPoint;

// The module is loaded in the initialiser list because the bindings in the body look their names
// up in it. A failed load is already in the status when the first binding runs.
DynamicQPXILibrary::DynamicQPXILibrary(qverr::Status& status, const char* libraryName) noexcept
    : m_module(libraryName, status)
{
    // The order decides which name a failure reports when several are missing. In a library that
    // lacks only qvqpxi_duplicate, the thirteen bindings before it succeed, while it and the three
    // after it keep the nullptr of their member initialisers.
    bindEntryPoint(m_openPXISession, m_module, "qvqpxi_openPXISession", status);
    bindEntryPoint(m_openChassisByNumber, m_module, "qvqpxi_openChassisByNumber", status);
    bindEntryPoint(m_openSlotByNumber, m_module, "qvqpxi_openSlotByNumber", status);
    bindEntryPoint(m_openDeviceByAddr, m_module, "qvqpxi_openDeviceByAddr", status);
    bindEntryPoint(m_openContainingItem, m_module, "qvqpxi_openContainingItem", status);
    bindEntryPoint(m_getU32Attribute, m_module, "qvqpxi_getU32Attribute", status);
    bindEntryPoint(m_getStringAttribute, m_module, "qvqpxi_getStringAttribute", status);
    bindEntryPoint(m_getItemContainer, m_module, "qvqpxi_getItemContainer", status);
    bindEntryPoint(m_duplicateItemContainer, m_module, "qvqpxi_duplicateItemContainer", status);
    bindEntryPoint(m_itemIteratorBegin, m_module, "qvqpxi_ItemIterator_begin", status);
    bindEntryPoint(m_itemIteratorNextItem, m_module, "qvqpxi_ItemIterator_nextItem", status);
    bindEntryPoint(m_itemIteratorEnd, m_module, "qvqpxi_ItemIterator_end", status);
    bindEntryPoint(m_destroyItemContainer, m_module, "qvqpxi_destroyItemContainer", status);
    bindEntryPoint(m_duplicate, m_module, "qvqpxi_duplicate", status);
    bindEntryPoint(m_close, m_module, "qvqpxi_close", status);
    bindEntryPoint(m_waitForSessionInvalidation, m_module, "qvqpxi_waitForSessionInvalidation",
                   status);
    bindEntryPoint(m_cancelWaitForInvalidation, m_module, "qvqpxi_cancelWaitForInvalidation",
                   status);
}

boost::shared_ptr<DynamicQPXILibrary> DynamicQPXILibrary::create(const char* libraryName)
{
    qverr::LocalStatus status;
    // The constructor cannot throw, so a load failure comes back in the status and the object
    // exists either way; it has to be checked before it is handed out.
    auto library = boost::make_shared<DynamicQPXILibrary>(status.status(), libraryName);
    // When this throws, unwinding releases the only reference, and the incomplete library is
    // destroyed with its module.
    status.throwIfError();
    // Not thrown while another exception unwinds: an incomplete library stays inside all the same.
    if (status.status().isError()) return {};
    return library;
}

uintptr_t DynamicQPXILibrary::openPXISession(uint32_t options, qverr::Status* status) noexcept
{
    // The pointer is not tested for null here or in the operations below. They are noexcept, so
    // failures travel through the status, and an exception leaving an entry point would end the
    // program.
    return m_openPXISession(options, status);
}

uintptr_t DynamicQPXILibrary::openChassisByNumber(uintptr_t session, uint32_t number,
                                                  qverr::Status* status) noexcept
{
    return m_openChassisByNumber(session, number, status);
}

uintptr_t DynamicQPXILibrary::openSlotByNumber(uintptr_t chassis, uint32_t number,
                                               qverr::Status* status) noexcept
{
    return m_openSlotByNumber(chassis, number, status);
}

uintptr_t DynamicQPXILibrary::openDeviceByAddr(uintptr_t session, uint64_t address,
                                               qverr::Status* status) noexcept
{
    return m_openDeviceByAddr(session, address, status);
}

uintptr_t DynamicQPXILibrary::openContainingItem(uintptr_t item, uint32_t kind,
                                                 qverr::Status* status) noexcept
{
    return m_openContainingItem(item, kind, status);
}

uint32_t DynamicQPXILibrary::getU32Attribute(uintptr_t item, uint32_t attribute,
                                             qverr::Status* status) noexcept
{
    return m_getU32Attribute(item, attribute, status);
}

uintptr_t DynamicQPXILibrary::getStringAttribute(uintptr_t item, uint32_t attribute,
                                                 qverr::Status* status) noexcept
{
    return m_getStringAttribute(item, attribute, status);
}

uintptr_t DynamicQPXILibrary::getItemContainer(uintptr_t item, uint32_t kind,
                                               qverr::Status* status) noexcept
{
    return m_getItemContainer(item, kind, status);
}

uintptr_t DynamicQPXILibrary::duplicateItemContainer(uintptr_t container,
                                                     qverr::Status* status) noexcept
{
    return m_duplicateItemContainer(container, status);
}

uint64_t DynamicQPXILibrary::ItemIterator_begin(uintptr_t container, qverr::Status* status) noexcept
{
    // Gives the starting position of a walk over the container; ItemIterator_end gives the
    // position to compare with.
    return m_itemIteratorBegin(container, status);
}

uintptr_t DynamicQPXILibrary::ItemIterator_nextItem(uintptr_t container, uint64_t* iterator,
                                                    qverr::Status* status) noexcept
{
    // The position goes by pointer so that the entry point can advance it: in the tests it stands
    // at 1 after one step from the beginning.
    return m_itemIteratorNextItem(container, iterator, status);
}

uint64_t DynamicQPXILibrary::ItemIterator_end(uintptr_t container, qverr::Status* status) noexcept
{
    return m_itemIteratorEnd(container, status);
}

void DynamicQPXILibrary::destroyItemContainer(uintptr_t container) noexcept
{
    // There is no status to pass, so a failure to destroy cannot be reported to the caller; the
    // same holds for close and cancelWaitForInvalidation.
    m_destroyItemContainer(container);
}

uintptr_t DynamicQPXILibrary::duplicate(uintptr_t item, qverr::Status* status) noexcept
{
    return m_duplicate(item, status);
}

void DynamicQPXILibrary::close(uintptr_t item) noexcept
{
    m_close(item);
}

uint32_t DynamicQPXILibrary::waitForSessionInvalidation(uintptr_t session, uint32_t timeout,
                                                        qverr::Status* status) noexcept
{
    return m_waitForSessionInvalidation(session, timeout, status);
}

void DynamicQPXILibrary::cancelWaitForInvalidation(uintptr_t session) noexcept
{
    m_cancelWaitForInvalidation(session);
}

} // namespace qvqpxi
