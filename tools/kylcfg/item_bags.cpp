/*
 * Turns the expert's items into plain records that the commands can select, sort and print. Names
 * are listed first, then each bag is fetched and summarised, and a failure there is stored with
 * its item so that the rest are still read. Selection by kind or place works on the summaries, and
 * so does finding the single item at a PCI location. Interface pointers are taken into references
 * before their results are checked, so a throw does not leak them.
 */
#include "item_bags.h"

#include "driver_fault_record.h"
#include "name_list.h"
#include "natural_order.h"
#include "property_reader.h"
#include "wide_text.h"

#include "common/word_list.h"

#include <algorithm>
#include <cstdio>

namespace kylcfg {

namespace {

constexpr uint32_t kUnavailable = 0xFFFFFFFF;

std::optional<uint32_t> known(std::optional<uint32_t> value)
{
    // Both a missing property and the all-ones value end as nullopt, while 0 stays a known value,
    // as bus 0 is a valid place.
    return value && *value != kUnavailable ? value : std::nullopt;
}

} // namespace

std::vector<std::string> itemNames(IcxSysExpert* expert)
{
    IcxSysEnumStringList* raw = nullptr;
    const HRESULT listed = expert->EnumItemNames(&raw, 0);
    const tComRef<IcxSysEnumStringList> list(raw);
    if (FAILED(listed)) {
        // Asked for right after the failure, since the record gives the last failed call and
        // further driver calls could replace it.
        const std::optional<std::string> fault = lastDriverFault();
        throw tCommandError::fromResult("EnumItemNames", "", listed,
                                        fault ? "the expert could not list its items: " + *fault
                                              : "the expert could not list its items");
    }
    // S_FALSE passes the FAILED test, so it needs its own branch; it yields no names and the list
    // is not touched.
    if (listed == S_FALSE) return {};
    return namesOf(list.get());
}

tItemRead readItem(IcxSysExpert* expert, const std::string& name)
{
    tItemRead item;
    item.name = name;
    try {
        item.bag = itemBag(expert, name);
        item.summary = summarize(item.bag.get());
    } catch (const tCommandError& failure) {
        // The summary may not have been filled in, so the name is set by hand for listings to have
        // something to show. Exceptions of other types still pass through.
        item.failure = failure;
        item.summary.name = name;
    }
    return item;
}

std::vector<tItemRead> readItems(IcxSysExpert* expert)
{
    std::vector<tItemRead> items;
    for (const std::string& name : itemNames(expert))
        items.push_back(readItem(expert, name));
    return items;
}

std::vector<tItemRead> selectedItems(std::vector<tItemRead> items, const tSelection& selection)
{
    std::vector<tItemRead> chosen;
    std::vector<tItemRead> unread;
    // Failed items are set aside before the selection is asked, because their empty summary would
    // fail a slot test and drop them unseen.
    for (tItemRead& item : items) {
        if (item.failure) {
            unread.push_back(std::move(item));
        } else if (selection.selects(item.summary)) {
            chosen.push_back(std::move(item));
        }
    }
    // Stable, so items that compare equal keep the order the expert gave them.
    std::stable_sort(chosen.begin(), chosen.end(), [&](const tItemRead& a, const tItemRead& b) {
        return itemBefore(a.summary, b.summary, selection.order);
    });
    for (tItemRead& item : unread)
        chosen.push_back(std::move(item));
    return chosen;
}

std::string chosenItemName(IcxSysExpert* expert, const tItemChoice& choice)
{
    // A choice by name is returned unchecked; whether such an item exists shows when its bag or
    // attributes are requested.
    if (!choice.slot) return choice.name;
    std::vector<std::string> matching;
    std::size_t unread = 0;
    // A location can only be compared once the bag has been read, so this reads every item's bag.
    for (const tItemRead& item : readItems(expert)) {
        if (item.failure) {
            ++unread;
        } else if (choice.slot->matches(item.summary)) {
            matching.push_back(item.name);
        }
    }
    std::sort(matching.begin(), matching.end(),
              [](const std::string& a, const std::string& b) { return naturallyBefore(a, b); });
    const std::string where = "-s " + choice.slot->text;
    // Several matches are a usage error, since a narrower pattern or a name would settle it; no
    // match is a refusal. If nothing matches and two bags were unreadable, the message adds that 2
    // cannot be read, as the wanted item may be among them.
    if (matching.size() > 1)
        throw tCommandError(kExitUsage,
                            where + " selects " + std::to_string(matching.size()) + " items (" +
                                qvtool::joinedWords(matching) + "); name one",
                            "'kylcfg list -s " + choice.slot->text + "' shows them");
    if (matching.empty())
        throw tCommandError(kExitRefused,
                            "no item is at PCI location " + choice.slot->text +
                                (unread == 0 ? std::string()
                                             : " among those whose properties can be read (" +
                                                   std::to_string(unread) + " cannot)"),
                            "'kylcfg list --sort pci' shows the items by location");
    return matching.front();
}

tComRef<IcxSysPropertyBag> itemBag(IcxSysExpert* expert, const std::string& name)
{
    IcxSysPropertyBag* raw = nullptr;
    const HRESULT result = expert->GetItemPropertyBag(toWide(name).c_str(), &raw);
    tComRef<IcxSysPropertyBag> bag(raw);
    checked(result, "GetItemPropertyBag", name);
    // A success code with no bag is turned into an error, so callers can use the result without a
    // null test.
    if (bag == nullptr)
        throw tCommandError::fromResult("GetItemPropertyBag", name, E_POINTER, {}, kExitFailed);
    return bag;
}

tItemSummary summarize(IcxSysPropertyBag* bag)
{
    tItemSummary item;
    item.name = textProperty(bag, kPropName).value_or("?");
    item.kind = unsignedProperty(bag, kPropKind).value_or(0);
    item.model = textProperty(bag, kPropModel).value_or("");
    item.pciBus = known(unsignedProperty(bag, kPropPciBus));
    item.pciDevice = known(unsignedProperty(bag, kPropPciDevice));
    item.pciFunction = known(unsignedProperty(bag, kPropPciFunction));
    item.firmware = textProperty(bag, kPropFirmwareVersion);
    item.chassis = textProperty(bag, kPropChassisText);
    return item;
}

std::string kindName(uint32_t kind)
{
    switch (kind) {
    case 1:
        return "system controller";
    case 10:
    case 11:
        return "host card";
    case 12:
        return "switchbox";
    default:
        return "unknown kind " + std::to_string(kind);
    }
}

std::string pciLocationText(const tItemSummary& item)
{
    // One unknown part hides the whole location. With all three known, bus 10, device 31, function
    // 7 gives 0a:1f.7.
    if (!item.pciBus || !item.pciDevice || !item.pciFunction) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%02x:%02x.%x", static_cast<unsigned>(*item.pciBus),
                  static_cast<unsigned>(*item.pciDevice), static_cast<unsigned>(*item.pciFunction));
    return text;
}

} // namespace kylcfg
