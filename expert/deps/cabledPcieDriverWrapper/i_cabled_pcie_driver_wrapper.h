// The expert's face of the cabled-PCIe driver: the operations the device factory and the
// PCIe-KX16 card call. Every operation but closeDevice throws a qverr::Exception when the driver
// answers a failure, and answers the driver's status (0, or a positive warning) otherwise.
#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace nQvKylConfixExpert_15_0 {

class iCabledPcieDriverWrapper {
public:
    virtual ~iCabledPcieDriverWrapper() = default;

    // The identifiers of every card the driver serves, in numeric order.
    virtual int32_t getDevices(std::set<uint16_t>& ids) = 0;

    // Opens a card already known by its identifier.
    virtual int32_t openDeviceByDeviceIdentifier(uint16_t id) = 0;

    // Opens the card at a PCI location and answers its identifier; a location without a card
    // throws kCabledPcieErrNoDevice (-388839). Each successful open, by identifier or by
    // location, pairs with one closeDevice.
    virtual uint16_t openDeviceByPciLocation(uint8_t bus, uint8_t device, uint8_t function) = 0;

    // Answers the driver's result as it is, failure or not: it is called on clean-up paths.
    virtual int32_t closeDevice(uint16_t id) noexcept = 0;

    // Stages one firmware image of byteCount bytes for the given target and version.
    virtual int32_t loadFirmwareImage(uint16_t id, uint32_t target, uint32_t version,
                                      const uint8_t* image, uint64_t byteCount) = 0;

    // Commits the images staged since the last apply.
    virtual int32_t applyFirmware(uint8_t option, uint16_t id) = 0;

    virtual int32_t getAttributeUTF8(uint16_t id, uint32_t attribute, std::string& text) = 0;
    virtual int32_t getAttributeU32(uint16_t id, uint32_t attribute, uint32_t* value) = 0;
    virtual int32_t setAttributeUTF8(uint16_t id, uint32_t attribute, std::string text) = 0;
    virtual int32_t setAttributeU32(uint16_t id, uint32_t attribute, uint32_t value) = 0;
};

} // namespace nQvKylConfixExpert_15_0
