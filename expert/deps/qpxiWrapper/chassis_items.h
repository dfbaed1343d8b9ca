// The items of a chassis description below the session: chassis, slots, the devices in the
// slots and the trigger bridges of a chassis, each able to reach the items it holds or that hold
// it.
#pragma once

#include "item.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qvqpxi {

class Chassis;
class Slot;
class TriggerBridge;

class Device : public Item {
public:
    using Item::Item;

    // The slot and the chassis the device sits in.
    virtual Slot getSlot() const;
    virtual Chassis getChassis() const;
    // The device's PCI address as four numbers: 0, then its bus, device and function numbers.
    virtual std::array<uint32_t, 4> getAddress() const;
};

class Chassis : public Item {
public:
    using Item::Item;

    virtual std::vector<Slot> getSlots() const;
    virtual std::vector<TriggerBridge> getTriggerBridges() const;
};

class Slot : public Item {
public:
    using Item::Item;

    // The devices in the slot.
    virtual std::vector<Device> getDevices() const;
    virtual Chassis getChassis() const;
};

class TriggerBridge : public Item {
public:
    using Item::Item;

    virtual Chassis getChassis() const;
};

} // namespace qvqpxi
