// The cabled-PCIe driver loaded at run time: the one driver session of the expert, opened when the
// wrapper is made and closed when it goes, and the driver's entry points with their failures
// turned into qverr::Exception.
#pragma once

#include "i_cabled_pcie_driver_wrapper.h"

#include "qvdrivers/qvcpcie.h"
#include "qvdynlib/loaded_module.h"

#include <cstdint>
#include <set>
#include <string>

namespace nQvKylConfixExpert_15_0 {

// The file the driver is loaded from.
inline constexpr const char* kCabledPcieLibraryName = "qvcpcie.dll";

class cCabledPcieDriverWrapper : public iCabledPcieDriverWrapper {
public:
    // Loads the driver, binds its twelve entry points and opens a session. Throws a
    // qverr::Exception when the library or an entry point is missing (qvplaterr_invalidParameter),
    // when the session cannot be opened (the driver's status) or when the driver issues session 0
    // (kCabledPcieErrUnavailable); the library is unloaded again before the exception leaves.
    // The library name is a parameter so that tests can point it elsewhere.
    explicit cCabledPcieDriverWrapper(const char* libraryName = kCabledPcieLibraryName);

    // Closes the session (its result ignored) and unloads the library.
    ~cCabledPcieDriverWrapper() override;

    cCabledPcieDriverWrapper(const cCabledPcieDriverWrapper&) = delete;
    cCabledPcieDriverWrapper& operator=(const cCabledPcieDriverWrapper&) = delete;

    int32_t getDevices(std::set<uint16_t>& ids) override;
    int32_t openDeviceByDeviceIdentifier(uint16_t id) override;
    uint16_t openDeviceByPciLocation(uint8_t bus, uint8_t device, uint8_t function) override;
    int32_t closeDevice(uint16_t id) noexcept override;
    int32_t loadFirmwareImage(uint16_t id, uint32_t target, uint32_t version, const uint8_t* image,
                              uint64_t byteCount) override;
    int32_t applyFirmware(uint8_t option, uint16_t id) override;
    int32_t getAttributeUTF8(uint16_t id, uint32_t attribute, std::string& text) override;
    int32_t getAttributeU32(uint16_t id, uint32_t attribute, uint32_t* value) override;
    int32_t setAttributeUTF8(uint16_t id, uint32_t attribute, std::string text) override;
    int32_t setAttributeU32(uint16_t id, uint32_t attribute, uint32_t value) override;

private:
    cLoadedModule m_module;
    uint32_t m_session = 0;

    decltype(&::CabledPcie_OpenSession) m_openSession = nullptr;
    decltype(&::CabledPcie_CloseSession) m_closeSession = nullptr;
    decltype(&::CabledPcie_GetDevices) m_getDevices = nullptr;
    decltype(&::CabledPcie_OpenDeviceByPciLocation) m_openDeviceByPciLocation = nullptr;
    decltype(&::CabledPcie_OpenDeviceByDeviceIdentifier) m_openDeviceByDeviceIdentifier = nullptr;
    decltype(&::CabledPcie_CloseDevice) m_closeDevice = nullptr;
    decltype(&::CabledPcie_LoadFirmwareImage) m_loadFirmwareImage = nullptr;
    decltype(&::CabledPcie_ApplyFirmware) m_applyFirmware = nullptr;
    decltype(&::CabledPcie_GetAttributeUTF8) m_getAttributeUTF8 = nullptr;
    decltype(&::CabledPcie_GetAttributeU32) m_getAttributeU32 = nullptr;
    decltype(&::CabledPcie_SetAttributeUTF8) m_setAttributeUTF8 = nullptr;
    decltype(&::CabledPcie_SetAttributeU32) m_setAttributeU32 = nullptr;
};

} // namespace nQvKylConfixExpert_15_0
