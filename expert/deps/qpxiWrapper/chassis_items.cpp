/*
 * Answers navigation queries on chassis items by passing a kind constant to helpers inherited
 * through Item: openContainingItem goes up to the one holder, listContained goes down to a vector
 * of contents. The template argument picks the wrapper type of the result and has to match the
 * kind.
 */
#include "chassis_items.h"

#include "qvdrivers/qvqpxi.h"

namespace qvqpxi {

using namespace qvqpxi_api;

Slot Device::getSlot() const
{
    return openContainingItem<Slot>(kQpxiContainingSlot);
}

Chassis Device::getChassis() const
{
    return openContainingItem<Chassis>(kQpxiContainingChassis);
}

std::array<uint32_t, 4> Device::getAddress() const
{
    // Braces evaluate left to right, so bus, device and function are read in that order, by three
    // separate queries.
    return {0, getU32Attribute(kQpxiAttrPciBus), getU32Attribute(kQpxiAttrPciDevice),
            getU32Attribute(kQpxiAttrPciFunction)};
}

std::vector<Slot> Chassis::getSlots() const
{
    return listContained<Slot>(kQpxiContainerSlots);
}

std::vector<TriggerBridge> Chassis::getTriggerBridges() const
{
    return listContained<TriggerBridge>(kQpxiContainerTriggerBridges);
}

std::vector<Device> Slot::getDevices() const
{
    return listContained<Device>(kQpxiContainerDevices);
}

Chassis Slot::getChassis() const
{
    return openContainingItem<Chassis>(kQpxiContainingChassis);
}

Chassis TriggerBridge::getChassis() const
{
    return openContainingItem<Chassis>(kQpxiContainingChassis);
}

} // namespace qvqpxi
