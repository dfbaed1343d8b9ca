// The items the expert lists and their property bags, read item by item so that one item whose
// bag cannot be built does not hide the others; and what kylcfg's listings read from a bag.
#pragma once

#include "com_ref.h"
#include "command_error.h"
#include "item_selection.h"

#include <qvkylcfe/qvkylcfe.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kylcfg {

class tExpertSession;

// What list shows of an item.
struct tItemSummary {
    std::string name;
    uint32_t kind = 0; // kPropKind: 1, 10, 11, 12 or 0
    std::string model; // kPropModel, or empty
    std::optional<uint32_t> pciBus, pciDevice, pciFunction;
    std::optional<std::string> firmware; // kPropFirmwareVersion, where the item has one
    std::optional<std::string> chassis;  // kPropChassisText, where the item has one
};

// One item as the expert gave it: its bag and what list shows of it, or why the bag could not
// be read.
struct tItemRead {
    std::string name;
    tComRef<IcxSysPropertyBag> bag;
    tItemSummary summary;
    std::optional<tCommandError> failure;
};

// The names of every item (EnumItemNames); throws tCommandError when the expert cannot list
// them, naming the driver call that failed where the simulated system can tell it.
std::vector<std::string> itemNames(IcxSysExpert* expert);

// One item with its bag, or why the bag could not be read.
tItemRead readItem(IcxSysExpert* expert, const std::string& name);

// Every item with its bag, in the order the expert names them; an item whose bag cannot be read
// carries its failure instead.
std::vector<tItemRead> readItems(IcxSysExpert* expert);

// The items the selection selects, in its order; those whose bag could not be read come last,
// in the expert's order (their kind and location are not known, so no selection leaves them
// out).
std::vector<tItemRead> selectedItems(std::vector<tItemRead> items, const tSelection& selection);

// The name of the one item the choice names; by PCI location it must name exactly one (throws
// tCommandError otherwise).
std::string chosenItemName(IcxSysExpert* expert, const tItemChoice& choice);

// The bag of one item; throws tCommandError (CX_E_ITEM_NOT_EXIST for an unknown name).
tComRef<IcxSysPropertyBag> itemBag(IcxSysExpert* expert, const std::string& name);

tItemSummary summarize(IcxSysPropertyBag* bag);

// "host card", "switchbox", "system controller" or "unknown kind N".
std::string kindName(uint32_t kind);

// bus:device.function in lowercase hex as lspci writes it (03:0b.2); "-" when unknown.
std::string pciLocationText(const tItemSummary& item);

} // namespace kylcfg
