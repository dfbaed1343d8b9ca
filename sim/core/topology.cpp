/*
 * Finds parts of the simulated hardware by searching the topology's vectors in order, giving a
 * pointer to the element itself or null. Such a pointer lasts only until its vector grows or loses
 * elements. findDevice also remembers the place of its last hit, so even a lookup writes to the
 * topology.
 */
#include "topology.h"

#include "known_attributes.h"

#include <algorithm>

namespace qvsim {
namespace {

template <typename Element, typename Predicate>
Element* findIn(std::vector<Element>& elements, Predicate predicate)
{
    const auto found = std::find_if(elements.begin(), elements.end(), predicate);
    return found == elements.end() ? nullptr : &*found;
}

} // namespace

const std::string* LinkDevice::name() const
{
    const auto found = attributes.find(kLinkAttrName);
    // get_if gives null for an attribute that holds an integer, so a name that is no text counts
    // as absent.
    return found == attributes.end() ? nullptr : std::get_if<std::string>(&found->second);
}

LinkDevice* Topology::findDevice(uint32_t handle)
{
    // From the last device found on, then from the start: a run of reads of one device, and a
    // walk through the list, each find their device at once.
    const std::size_t start = lastDeviceFound < devices.size() ? lastDeviceFound : 0;
    const auto matches = [&](const LinkDevice& d) { return d.handle == handle; };
    auto found = std::find_if(devices.begin() + std::ptrdiff_t(start), devices.end(), matches);
    if (found == devices.end()) {
        // With five devices and a start of 3, the first search covers indexes 3 and 4 and this one
        // 0 to 2. Its end is the start position, not devices.end(), so that is what "not found" is
        // compared with.
        found = std::find_if(devices.begin(), devices.begin() + std::ptrdiff_t(start), matches);
        if (found == devices.begin() + std::ptrdiff_t(start)) return nullptr;
    }
    lastDeviceFound = std::size_t(found - devices.begin());
    return &*found;
}

Bridge* Topology::findBridge(uint32_t handle)
{
    return findIn(bridges, [&](const Bridge& b) { return b.handle == handle; });
}

CabledPcieCard* Topology::findCard(uint16_t id)
{
    // A card whose id is still empty matches no number, not even 0.
    return findIn(cards, [&](const CabledPcieCard& c) { return c.id == id; });
}

CabledPcieCard* Topology::findCardAt(uint8_t bus, uint8_t device, uint8_t function)
{
    return findIn(cards, [&](const CabledPcieCard& c) {
        return c.bus == bus && c.device == device && c.function == function;
    });
}

Chassis* Topology::findChassis(uint32_t number)
{
    return findIn(chassis, [&](const Chassis& c) { return c.number == number; });
}

} // namespace qvsim
