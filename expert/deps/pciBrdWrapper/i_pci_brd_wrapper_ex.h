// The bridge library as the system-controller devices see it: one session, lookups of bridges
// and their lists, addresses and attributes.
#pragma once

#include "pxidrivertools/slotpath/slot_path.h"

#include <cstdint>
#include <vector>

namespace nQvPciBrdWrapper_15_0 {

using nQvPxiDriverTools_1_0::cSlotPath;

// A failure of the library is thrown as a qverr::Exception carrying its status; other answers
// are returned. A lookup that finds nothing is no failure: its output becomes
// kInvalidBridgeHandle and kPciBrdErrNotFound is returned. A list that has no entries leaves the
// caller's vector as it was.
class iPciBrdWrapper_ex {
public:
    virtual ~iPciBrdWrapper_ex() = default;

    // Opens the session (closing one already open first). The system passes 0.
    virtual int32_t openSession(uint32_t options) = 0;
    // Closes the session and answers the library's result; never throws.
    virtual int32_t closeSession() noexcept = 0;
    virtual bool isOpen() const noexcept = 0;

    virtual int32_t findBridgesByPciIds(uint32_t vendor, uint32_t device, uint32_t subsystemVendor,
                                        uint32_t subsystem, std::vector<uint32_t>& bridges) = 0;
    virtual int32_t findBridgeByAddress(uint8_t bus, uint8_t device, uint8_t function,
                                        uint32_t& bridge) = 0;
    virtual int32_t findBridgeBySlotPath(const cSlotPath& path, uint32_t& bridge) = 0;
    virtual int32_t findParentBridgeForBus(uint8_t bus, uint32_t& bridge) = 0;
    virtual int32_t getBridgeParent(uint32_t bridge, uint32_t& parent) = 0;
    virtual int32_t getBridgeChildren(uint32_t bridge, std::vector<uint32_t>& bridges) = 0;
    virtual int32_t getBusChildren(uint8_t bus, std::vector<uint32_t>& bridges) = 0;
    virtual int32_t getRootBuses(std::vector<uint8_t>& buses) = 0;
    virtual int32_t getBridgeAddress(uint32_t bridge, uint8_t& bus, uint8_t& device,
                                     uint8_t& function) = 0;
    virtual int32_t getBridgeSlotPath(uint32_t bridge, cSlotPath& path) = 0;
    virtual int32_t getBridgeIds(uint32_t bridge, uint32_t* vendor, uint32_t* device,
                                 uint32_t* subsystemVendor, uint32_t* subsystem) = 0;
    virtual int32_t setAttributeU32(uint32_t bridge, uint32_t attribute, uint32_t value) = 0;
    virtual int32_t getAttributeU32(uint32_t bridge, uint32_t attribute, uint32_t& value) = 0;
    virtual int32_t openBridge(uint32_t bridge) = 0;
    // Answers the library's result; never throws.
    virtual int32_t closeBridge(uint32_t bridge) noexcept = 0;
    virtual int32_t eepromUpdate(uint32_t bridge, uint16_t wordA, uint16_t wordB, uint32_t valueA,
                                 uint32_t valueB, uint32_t valueC, void* data) = 0;

protected:
    iPciBrdWrapper_ex() = default;
    iPciBrdWrapper_ex(const iPciBrdWrapper_ex&) = default;
    iPciBrdWrapper_ex& operator=(const iPciBrdWrapper_ex&) = default;
};

} // namespace nQvPciBrdWrapper_15_0
