// The expert's bridge wrapper: one session of the bridge library, the size-query protocol of
// its lists, and its failures turned into exceptions.
#pragma once

#include "i_pci_brd_wrapper_ex.h"
#include "pci_brd_codes.h"
#include "pci_brd_dyn_lib.h"

#include "status/status.h"

#include <cstdint>
#include <vector>

namespace nQvPciBrdWrapper_15_0 {

// Holds no lock: its one session belongs to whichever caller opened it last.
class cPciBrdWrapper_ex : public iPciBrdWrapper_ex {
public:
    // No session; loads and binds the library through status (see cPciBrdDynLib), which the
    // caller throws when it holds an error. An operation whose entry point stayed unbound throws
    // kPciBrdErrNotLoaded.
    explicit cPciBrdWrapper_ex(qverr::Status& status,
                               const char* libraryName = kPciBrdLibraryName) noexcept;
    // Closes the session when one is open, then unloads the library.
    ~cPciBrdWrapper_ex() override;

    cPciBrdWrapper_ex(const cPciBrdWrapper_ex&) = delete;
    cPciBrdWrapper_ex& operator=(const cPciBrdWrapper_ex&) = delete;

    int32_t openSession(uint32_t options) override;
    int32_t closeSession() noexcept override;
    bool isOpen() const noexcept override;

    int32_t findBridgesByPciIds(uint32_t vendor, uint32_t device, uint32_t subsystemVendor,
                                uint32_t subsystem, std::vector<uint32_t>& bridges) override;
    int32_t findBridgeByAddress(uint8_t bus, uint8_t device, uint8_t function,
                                uint32_t& bridge) override;
    int32_t findBridgeBySlotPath(const cSlotPath& path, uint32_t& bridge) override;
    int32_t findParentBridgeForBus(uint8_t bus, uint32_t& bridge) override;
    int32_t getBridgeParent(uint32_t bridge, uint32_t& parent) override;
    int32_t getBridgeChildren(uint32_t bridge, std::vector<uint32_t>& bridges) override;
    int32_t getBusChildren(uint8_t bus, std::vector<uint32_t>& bridges) override;
    int32_t getRootBuses(std::vector<uint8_t>& buses) override;
    int32_t getBridgeAddress(uint32_t bridge, uint8_t& bus, uint8_t& device,
                             uint8_t& function) override;
    int32_t getBridgeSlotPath(uint32_t bridge, cSlotPath& path) override;
    int32_t getBridgeIds(uint32_t bridge, uint32_t* vendor, uint32_t* device,
                         uint32_t* subsystemVendor, uint32_t* subsystem) override;
    int32_t setAttributeU32(uint32_t bridge, uint32_t attribute, uint32_t value) override;
    int32_t getAttributeU32(uint32_t bridge, uint32_t attribute, uint32_t& value) override;
    int32_t openBridge(uint32_t bridge) override;
    int32_t closeBridge(uint32_t bridge) noexcept override;
    int32_t eepromUpdate(uint32_t bridge, uint16_t wordA, uint16_t wordB, uint32_t valueA,
                         uint32_t valueB, uint32_t valueC, void* data) override;

private:
    // The size-query protocol: fetch(null, &count) asks the count, and when the answer is
    // kPciBrdErrBufferTooSmall, fetch(buffer, &count) fills a buffer of that many entries.
    template <typename Entry, typename Fetch> int32_t listed(std::vector<Entry>& out, Fetch fetch);

    uint32_t m_session = kNoBridgeSession;
    bool m_open = false;
    cPciBrdDynLib m_library;
};

} // namespace nQvPciBrdWrapper_15_0
