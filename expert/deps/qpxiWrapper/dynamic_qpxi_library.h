// The chassis query library loaded at run time, each operation forwarding to its entry point.
#pragma once

#include "qpxi_library.h"

#include "qvdrivers/qvqpxi.h"
#include "qvdynlib/loaded_module.h"

#include <boost/shared_ptr.hpp>

namespace qvqpxi {

// The file the library is loaded from.
inline constexpr const char* kQpxiLibraryName = "qvqpxi.dll";

class DynamicQPXILibrary final : public QPXILibrary {
public:
    // Loads the library and binds its seventeen entry points in order, all through the one
    // status: its first failure (a missing file or entry point, qvplaterr_invalidParameter) is
    // what it describes, and every entry point after it stays unbound. Never throws. The
    // operations call their entry points unchecked: use create, which lets no incomplete library
    // out. The library name is a parameter so that tests can point it elsewhere.
    explicit DynamicQPXILibrary(qverr::Status& status,
                                const char* libraryName = kQpxiLibraryName) noexcept;

    // A loaded library with every entry point bound, in shared ownership; throws the loader's
    // failure as a qverr::Exception. Empty only when that failure cannot be thrown because
    // another exception is unwinding.
    static boost::shared_ptr<DynamicQPXILibrary> create(const char* libraryName = kQpxiLibraryName);

    DynamicQPXILibrary(const DynamicQPXILibrary&) = delete;
    DynamicQPXILibrary& operator=(const DynamicQPXILibrary&) = delete;

    uintptr_t openPXISession(uint32_t options, qverr::Status* status) noexcept override;
    uintptr_t openChassisByNumber(uintptr_t session, uint32_t number,
                                  qverr::Status* status) noexcept override;
    uintptr_t openSlotByNumber(uintptr_t chassis, uint32_t number,
                               qverr::Status* status) noexcept override;
    uintptr_t openDeviceByAddr(uintptr_t session, uint64_t address,
                               qverr::Status* status) noexcept override;
    uintptr_t openContainingItem(uintptr_t item, uint32_t kind,
                                 qverr::Status* status) noexcept override;
    uint32_t getU32Attribute(uintptr_t item, uint32_t attribute,
                             qverr::Status* status) noexcept override;
    uintptr_t getStringAttribute(uintptr_t item, uint32_t attribute,
                                 qverr::Status* status) noexcept override;
    uintptr_t getItemContainer(uintptr_t item, uint32_t kind,
                               qverr::Status* status) noexcept override;
    uintptr_t duplicateItemContainer(uintptr_t container, qverr::Status* status) noexcept override;
    uint64_t ItemIterator_begin(uintptr_t container, qverr::Status* status) noexcept override;
    uintptr_t ItemIterator_nextItem(uintptr_t container, uint64_t* iterator,
                                    qverr::Status* status) noexcept override;
    uint64_t ItemIterator_end(uintptr_t container, qverr::Status* status) noexcept override;
    void destroyItemContainer(uintptr_t container) noexcept override;
    uintptr_t duplicate(uintptr_t item, qverr::Status* status) noexcept override;
    void close(uintptr_t item) noexcept override;
    uint32_t waitForSessionInvalidation(uintptr_t session, uint32_t timeout,
                                        qverr::Status* status) noexcept override;
    void cancelWaitForInvalidation(uintptr_t session) noexcept override;

private:
    nQvKylConfixExpert_15_0::cLoadedModule m_module;

    decltype(&::qvqpxi_openPXISession) m_openPXISession = nullptr;
    decltype(&::qvqpxi_openChassisByNumber) m_openChassisByNumber = nullptr;
    decltype(&::qvqpxi_openSlotByNumber) m_openSlotByNumber = nullptr;
    decltype(&::qvqpxi_openDeviceByAddr) m_openDeviceByAddr = nullptr;
    decltype(&::qvqpxi_openContainingItem) m_openContainingItem = nullptr;
    decltype(&::qvqpxi_getU32Attribute) m_getU32Attribute = nullptr;
    decltype(&::qvqpxi_getStringAttribute) m_getStringAttribute = nullptr;
    decltype(&::qvqpxi_getItemContainer) m_getItemContainer = nullptr;
    decltype(&::qvqpxi_duplicateItemContainer) m_duplicateItemContainer = nullptr;
    decltype(&::qvqpxi_ItemIterator_begin) m_itemIteratorBegin = nullptr;
    decltype(&::qvqpxi_ItemIterator_nextItem) m_itemIteratorNextItem = nullptr;
    decltype(&::qvqpxi_ItemIterator_end) m_itemIteratorEnd = nullptr;
    decltype(&::qvqpxi_destroyItemContainer) m_destroyItemContainer = nullptr;
    decltype(&::qvqpxi_duplicate) m_duplicate = nullptr;
    decltype(&::qvqpxi_close) m_close = nullptr;
    decltype(&::qvqpxi_waitForSessionInvalidation) m_waitForSessionInvalidation = nullptr;
    decltype(&::qvqpxi_cancelWaitForInvalidation) m_cancelWaitForInvalidation = nullptr;
};

} // namespace qvqpxi
