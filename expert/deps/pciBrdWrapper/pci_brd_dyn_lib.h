// The bridge library, loaded at run time: one forwarding operation per entry point, each guarded
// against an entry point that was never bound.
#pragma once

#include "pci_brd_codes.h"

#include "pxidrivertools/slotpath/slot_path.h"
#include "qvdrivers/qvpcibrd.h"
#include "qvdynlib/loaded_module.h"
#include "status/status.h"

#include <cstdint>

namespace nQvPciBrdWrapper_15_0 {

using nQvPxiDriverTools_1_0::cSlotPath;

// Never throws: failures of loading and binding go into the caller's status, and every
// operation answers a status. An operation whose entry point is unbound answers
// kPciBrdErrNotLoaded (the two closing operations answer 0: there is nothing to close).
class cPciBrdDynLib {
public:
    // Loads libraryName (the bridge library's file unless a caller names another) and binds the
    // eighteen entry points, all through status: nothing is loaded when it already holds an
    // error, and after the first failure the remaining entry points stay unbound, so that the
    // status describes that failure alone. A library that binds but yields a null entry point
    // sets kPciBrdErrNotLoaded.
    explicit cPciBrdDynLib(qverr::Status& status,
                           const char* libraryName = kPciBrdLibraryName) noexcept;
    // Unloads the library.
    virtual ~cPciBrdDynLib() = default;

    cPciBrdDynLib(const cPciBrdDynLib&) = delete;
    cPciBrdDynLib& operator=(const cPciBrdDynLib&) = delete;

    virtual int32_t openSession(uint32_t options, uint32_t* session) noexcept;
    virtual int32_t closeSession(uint32_t session) noexcept;
    virtual int32_t findBridgesByPciIds(uint32_t session, uint32_t vendor, uint32_t device,
                                        uint32_t subsystemVendor, uint32_t subsystem,
                                        uint32_t* bridges, uint32_t* count) noexcept;
    virtual int32_t findBridgeByAddress(uint32_t session, uint8_t bus, uint8_t device,
                                        uint8_t function, uint32_t* bridge) noexcept;
    // Hands the library the path's text form. A path that cannot be written as text answers the
    // platform status's code without calling the library.
    virtual int32_t findBridgeBySlotPath(uint32_t session, const cSlotPath& path,
                                         uint32_t* bridge) noexcept;
    virtual int32_t findParentBridgeForBus(uint32_t session, uint8_t bus,
                                           uint32_t* bridge) noexcept;
    virtual int32_t getBridgeParent(uint32_t session, uint32_t bridge, uint32_t* parent) noexcept;
    virtual int32_t getBridgeChildren(uint32_t session, uint32_t bridge, uint32_t* bridges,
                                      uint32_t* count) noexcept;
    virtual int32_t getBusChildren(uint32_t session, uint8_t bus, uint32_t* bridges,
                                   uint32_t* count) noexcept;
    virtual int32_t getRootBuses(uint32_t session, uint8_t* buses, uint32_t* count) noexcept;
    virtual int32_t getBridgeAddress(uint32_t session, uint32_t bridge, uint8_t* bus,
                                     uint8_t* device, uint8_t* function) noexcept;
    // Asks the size of the bridge's slot path text, fetches it and parses it into path. A size
    // query answering anything but kPciBrdErrBufferTooSmall is answered as it came, and a
    // failing fetch likewise, with path untouched; otherwise the answer is the parse's platform
    // status code. The text is read only within the size the library asked for.
    virtual int32_t getBridgeSlotPath(uint32_t session, uint32_t bridge, cSlotPath& path) noexcept;
    virtual int32_t getBridgeIds(uint32_t session, uint32_t bridge, uint32_t* vendor,
                                 uint32_t* device, uint32_t* subsystemVendor,
                                 uint32_t* subsystem) noexcept;
    virtual int32_t setAttributeU32(uint32_t session, uint32_t bridge, uint32_t attribute,
                                    uint32_t value) noexcept;
    virtual int32_t getAttributeU32(uint32_t session, uint32_t bridge, uint32_t attribute,
                                    uint32_t* value) noexcept;
    virtual int32_t openBridge(uint32_t session, uint32_t bridge) noexcept;
    virtual int32_t closeBridge(uint32_t session, uint32_t bridge) noexcept;
    virtual int32_t eepromUpdate(uint32_t session, uint32_t bridge, uint16_t wordA, uint16_t wordB,
                                 uint32_t valueA, uint32_t valueB, uint32_t valueC,
                                 void* data) noexcept;

private:
    nQvKylConfixExpert_15_0::cLoadedModule m_module;
    decltype(&QvPciBrd_OpenSession) m_openSession = nullptr;
    decltype(&QvPciBrd_CloseSession) m_closeSession = nullptr;
    decltype(&QvPciBrd_FindBridgesByPciIds) m_findBridgesByPciIds = nullptr;
    decltype(&QvPciBrd_FindBridgeByAddress) m_findBridgeByAddress = nullptr;
    decltype(&QvPciBrd_FindBridgeBySlotPath) m_findBridgeBySlotPath = nullptr;
    decltype(&QvPciBrd_FindParentBridgeForBus) m_findParentBridgeForBus = nullptr;
    decltype(&QvPciBrd_GetBridgeParent) m_getBridgeParent = nullptr;
    decltype(&QvPciBrd_GetBridgeChildren) m_getBridgeChildren = nullptr;
    decltype(&QvPciBrd_GetBusChildren) m_getBusChildren = nullptr;
    decltype(&QvPciBrd_GetRootBuses) m_getRootBuses = nullptr;
    decltype(&QvPciBrd_GetBridgeAddress) m_getBridgeAddress = nullptr;
    decltype(&QvPciBrd_GetBridgeSlotPath) m_getBridgeSlotPath = nullptr;
    decltype(&QvPciBrd_GetBridgeIds) m_getBridgeIds = nullptr;
    decltype(&QvPciBrd_SetAttributeU32) m_setAttributeU32 = nullptr;
    decltype(&QvPciBrd_GetAttributeU32) m_getAttributeU32 = nullptr;
    decltype(&QvPciBrd_OpenBridge) m_openBridge = nullptr;
    decltype(&QvPciBrd_CloseBridge) m_closeBridge = nullptr;
    decltype(&QvPciBrd_EepromUpdate) m_eepromUpdate = nullptr;
};

} // namespace nQvPciBrdWrapper_15_0
