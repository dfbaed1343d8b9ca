// Where the items sit in the system's PXI chassis: which chassis, which slot. The expert does not
// publish it; the chassis query library of the PXI platform services, which the expert uses for
// its change notices, describes every chassis with its slots and the devices in them, and kylcfg
// asks it as any configuration host may. Without that library, or when it fails, nothing is
// known and the listings do without.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace kylcfg {

struct tItemSummary;

struct tChassisPlace {
    uint32_t chassis = 0; // the chassis's number
    uint32_t slot = 0;    // its slot's number, from 1
};

struct tChassisMap {
    struct tChassis {
        uint32_t number = 0;
        std::string text;
    };
    std::vector<tChassis> chassis; // in the library's order
    // The devices in slots, by the name the library gives them and by their PCI location.
    std::map<std::string, tChassisPlace> byName;
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, tChassisPlace> byLocation;

    // An item's place: by its PCI location, else by its name; nullopt when in no slot.
    std::optional<tChassisPlace> placeOf(const tItemSummary& item) const;
    // The text the library gives a chassis; empty when it does not know the number.
    std::string textOf(uint32_t chassis) const;
};

// What the chassis query library says now; empty when it is absent or fails.
tChassisMap readChassisMap();

} // namespace kylcfg
