// The property bags of the items, and what kylcfg's listings read from a bag.
#pragma once

#include "com_ref.h"

#include <qvkylcfe/qvkylcfe.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kylcfg {

// One bag per item, in the order the expert hands them over (by name), through the host
// receiver.
std::vector<tComRef<IcxSysPropertyBag>> allItemBags(IcxSysExpert* expert);

// The bag of one item; throws tCommandError (CX_E_ITEM_NOT_EXIST for an unknown name).
tComRef<IcxSysPropertyBag> itemBag(IcxSysExpert* expert, const std::string& name);

// What list shows of an item.
struct tItemSummary {
    std::string name;
    uint32_t kind = 0; // kPropKind: 1, 10, 11, 12 or 0
    std::string model; // kPropModel, or empty
    std::optional<uint32_t> pciBus, pciDevice, pciFunction;
    std::optional<std::string> firmware; // kPropFirmwareVersion, where the item has one
    std::optional<std::string> chassis;  // kPropChassisText, where the item has one
};

tItemSummary summarize(IcxSysPropertyBag* bag);

// "host card", "switchbox", "system controller" or "unknown kind N".
std::string kindName(uint32_t kind);

// bus:device.function in lowercase hex as lspci writes it (03:0b.2); "-" when unknown.
std::string pciLocationText(const tItemSummary& item);

} // namespace kylcfg
