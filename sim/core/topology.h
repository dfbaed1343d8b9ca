// The simulated hardware as a topology describes it: link-manager devices, PCI bridges,
// cabled-PCIe cards and PXI chassis. Handles and identifiers that the topology leaves open are
// given by the simulated system when it installs the topology.
#pragma once

#include "driver_function.h"
#include "qvkylsim/control.h"
#include "slot_path.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace qvsim {

// A link-manager attribute: an integer or a text.
using LinkAttribute = std::variant<int32_t, std::string>;

struct LinkDevice {
    uint32_t handle = 0;
    std::optional<uint32_t> givenHandle; // the handle the topology names, if it names one
    std::map<uint32_t, LinkAttribute> attributes;
    // Attributes that read as unavailable whatever the device would report otherwise, until
    // they are set again.
    std::set<uint32_t> unavailable;
    std::optional<uint32_t> chassis; // number of the chassis the device sits in
    std::optional<uint32_t> slot;    // its slot there

    // The device's name attribute, when it has a text one.
    const std::string* name() const;
};

struct Bridge {
    uint32_t handle = 0;
    std::optional<uint32_t> givenHandle;
    SlotPath path;
    uint8_t bus = 0;
    uint8_t device = 0;
    uint8_t function = 0;
    std::optional<uint8_t> secondaryBus;
    std::array<uint32_t, 4> ids{}; // vendor, device, subsystem vendor, subsystem
    std::map<uint32_t, uint32_t> attributes;
};

// How one firmware step of a card, loading an image or applying the staged ones, behaves.
struct FirmwareStep {
    uint32_t delayMs = 0;
    int32_t failureStatus = 0; // 0: the step succeeds
};

struct FirmwareBehaviour {
    FirmwareStep load;
    FirmwareStep apply; // a failing apply leaves the staged images staged
    // Whether applying makes the version of the first staged image the card's version text.
    bool applySetsVersion = true;
};

struct StagedImage {
    uint32_t target = 0;
    uint32_t version = 0;
};

struct CabledPcieCard {
    std::optional<uint16_t> id;
    uint8_t bus = 0;
    uint8_t device = 0;
    uint8_t function = 0;
    std::map<uint32_t, std::string> texts;
    std::map<uint32_t, uint32_t> numbers;
    FirmwareBehaviour firmware;
    std::vector<StagedImage> staged; // loaded since the last apply
};

// More cards than a host could hold; the limit leaves every card a 16-bit identifier.
inline constexpr std::size_t kMaxCards = 4096;

struct Chassis {
    uint32_t number = 0;
    std::string text;
    uint32_t slotCount = 18;
    uint32_t triggerBridgeCount = 0;
};

// A driver call that answers a status of its own, as a library at a site answered it: an aimed
// injection (qvkylsim_injectStatusWhere) made when the topology is installed.
struct TopologyFailure {
    DriverFunction function{};
    QvKylSimArgumentMatch match{};
    int32_t status = 0;
    uint32_t skip = 0;
    bool always = true;
    bool keepResult = false;
};

struct Topology {
    std::vector<LinkDevice> devices;
    std::vector<Bridge> bridges;
    std::vector<CabledPcieCard> cards;
    std::vector<Chassis> chassis;
    std::vector<TopologyFailure> failures;

    // The device with that handle. Callers read one device's attributes many times in a row and
    // walk the list in its order, so the search starts at the last device found.
    LinkDevice* findDevice(uint32_t handle);
    Bridge* findBridge(uint32_t handle);
    CabledPcieCard* findCard(uint16_t id);
    CabledPcieCard* findCardAt(uint8_t bus, uint8_t device, uint8_t function);
    Chassis* findChassis(uint32_t number);

    // Where findDevice found a device last; checked before it is trusted.
    std::size_t lastDeviceFound = 0;
};

} // namespace qvsim
