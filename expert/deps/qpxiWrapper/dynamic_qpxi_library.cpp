#include "dynamic_qpxi_library.h"

#include "status/local_status.h"

#include <boost/make_shared.hpp>

namespace qvqpxi {

template <typename EntryPoint>
void DynamicQPXILibrary::bind(EntryPoint& entryPoint, const char* name,
                              qverr::Status& status) noexcept
{
    // After a first failure the loader answers null without touching the status.
    entryPoint = reinterpret_cast<EntryPoint>(m_module.getSymbol(name, status));
}

DynamicQPXILibrary::DynamicQPXILibrary(qverr::Status& status, const char* libraryName) noexcept
    : m_module(libraryName, status)
{
    bind(m_openPXISession, "qvqpxi_openPXISession", status);
    bind(m_openChassisByNumber, "qvqpxi_openChassisByNumber", status);
    bind(m_openSlotByNumber, "qvqpxi_openSlotByNumber", status);
    bind(m_openDeviceByAddr, "qvqpxi_openDeviceByAddr", status);
    bind(m_openContainingItem, "qvqpxi_openContainingItem", status);
    bind(m_getU32Attribute, "qvqpxi_getU32Attribute", status);
    bind(m_getStringAttribute, "qvqpxi_getStringAttribute", status);
    bind(m_getItemContainer, "qvqpxi_getItemContainer", status);
    bind(m_duplicateItemContainer, "qvqpxi_duplicateItemContainer", status);
    bind(m_itemIteratorBegin, "qvqpxi_ItemIterator_begin", status);
    bind(m_itemIteratorNextItem, "qvqpxi_ItemIterator_nextItem", status);
    bind(m_itemIteratorEnd, "qvqpxi_ItemIterator_end", status);
    bind(m_destroyItemContainer, "qvqpxi_destroyItemContainer", status);
    bind(m_duplicate, "qvqpxi_duplicate", status);
    bind(m_close, "qvqpxi_close", status);
    bind(m_waitForSessionInvalidation, "qvqpxi_waitForSessionInvalidation", status);
    bind(m_cancelWaitForInvalidation, "qvqpxi_cancelWaitForInvalidation", status);
}

boost::shared_ptr<DynamicQPXILibrary> DynamicQPXILibrary::create(const char* libraryName)
{
    qverr::LocalStatus status;
    auto library = boost::make_shared<DynamicQPXILibrary>(status.status(), libraryName);
    status.throwIfError();
    // Not thrown while another exception unwinds: an incomplete library stays inside all the same.
    if (status.status().isError()) return {};
    return library;
}

uintptr_t DynamicQPXILibrary::openPXISession(uint32_t options, qverr::Status* status) noexcept
{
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
    return m_itemIteratorBegin(container, status);
}

uintptr_t DynamicQPXILibrary::ItemIterator_nextItem(uintptr_t container, uint64_t* iterator,
                                                    qverr::Status* status) noexcept
{
    return m_itemIteratorNextItem(container, iterator, status);
}

uint64_t DynamicQPXILibrary::ItemIterator_end(uintptr_t container, qverr::Status* status) noexcept
{
    return m_itemIteratorEnd(container, status);
}

void DynamicQPXILibrary::destroyItemContainer(uintptr_t container) noexcept
{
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
