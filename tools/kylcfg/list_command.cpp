#include "chassis_map.h"
#include "commands.h"
#include "item_bags.h"
#include "property_text.h"
#include "text_table.h"

#include <algorithm>
#include <map>
#include <ostream>

namespace kylcfg {

namespace {

tJson optionalJson(const std::optional<std::string>& text)
{
    return text ? tJson(*text) : tJson(nullptr);
}

tJson optionalJson(const std::optional<uint32_t>& number)
{
    return number ? tJson(*number) : tJson(nullptr);
}

tJson itemJson(const tItemSummary& item, const std::optional<tChassisPlace>& place)
{
    const std::string location = pciLocationText(item);
    return {{"name", item.name},
            {"kind", item.kind},
            {"kindName", kindName(item.kind)},
            {"model", item.model},
            {"pci", location == "-" ? tJson(nullptr) : tJson(location)},
            {"bus", optionalJson(item.pciBus)},
            {"device", optionalJson(item.pciDevice)},
            {"function", optionalJson(item.pciFunction)},
            {"firmware", optionalJson(item.firmware)},
            {"chassis", optionalJson(item.chassis)},
            {"chassisNumber", place ? tJson(place->chassis) : tJson(nullptr)},
            {"slot", place ? tJson(place->slot) : tJson(nullptr)}};
}

tTableRow itemRow(const tItemSummary& item, bool withKind)
{
    tTableRow row{item.name};
    if (withKind) row.push_back(kindName(item.kind));
    row.push_back(pciLocationText(item));
    row.push_back(item.model.empty() ? "-" : item.model);
    row.push_back(item.firmware.value_or("-"));
    return row;
}

// A row of the tree, which names the firmware only where an item has one.
tTableRow treeRow(const tItemSummary& item, bool withKind)
{
    tTableRow row = itemRow(item, withKind);
    if (!item.firmware) row.pop_back();
    return row;
}

bool isHostCard(uint32_t kind)
{
    return kind == 10 || kind == 11;
}

// One chassis of the tree: its text and what sits in it, by slot where the slot is known.
struct tChassisGroup {
    std::string text;
    std::vector<std::pair<std::optional<uint32_t>, const tItemSummary*>> members;
};

void writeTree(std::ostream& out, const std::vector<const tItemSummary*>& items,
               const tChassisMap& places)
{
    std::vector<const tItemSummary*> hostCards, controllers, others;
    // The chassis in the order first met: by number where the chassis query library knows the
    // item's place, else by the chassis text the switchbox publishes.
    std::vector<std::string> order;
    std::map<std::string, tChassisGroup> chassis;
    for (const tItemSummary* item : items) {
        if (isHostCard(item->kind)) {
            hostCards.push_back(item);
            continue;
        }
        const std::optional<tChassisPlace> place = places.placeOf(*item);
        const bool placeable = item->kind == 12 || item->kind == 1;
        if (!placeable || (!place && (item->kind != 12 || !item->chassis))) {
            (item->kind == 1 ? controllers : others).push_back(item);
            continue;
        }
        // A chassis the library knows goes by its number, another by its text.
        std::string key = place ? std::to_string(place->chassis) : *item->chassis;
        key.insert(key.begin(), place ? '#' : '=');
        tChassisGroup& group = chassis[key];
        if (group.members.empty()) order.push_back(key);
        if (group.text.empty() && item->kind == 12 && item->chassis) group.text = *item->chassis;
        if (group.text.empty() && place) group.text = places.textOf(place->chassis);
        group.members.emplace_back(place ? std::optional<uint32_t>(place->slot) : std::nullopt,
                                   item);
    }
    bool first = true;
    const auto title = [&](const char* text) {
        if (!first) out << '\n';
        first = false;
        out << text << '\n';
    };
    // A group of items that are not in a chassis.
    const auto writeGroup = [&](const char* text, const std::vector<const tItemSummary*>& members,
                                bool withKind) {
        if (members.empty()) return;
        title(text);
        std::vector<tTableRow> rows;
        for (const tItemSummary* item : members)
            rows.push_back(treeRow(*item, withKind));
        writeTable(out, rows, "  ");
    };
    writeGroup("host cards", hostCards, false);
    if (!order.empty()) {
        title("chassis");
        for (const std::string& key : order) {
            tChassisGroup& group = chassis[key];
            std::stable_sort(group.members.begin(), group.members.end(),
                             [](const auto& a, const auto& b) {
                                 return a.first.value_or(UINT32_MAX) < b.first.value_or(UINT32_MAX);
                             });
            out << "  " << (group.text.empty() ? "(a chassis without text)" : group.text) << '\n';
            std::vector<tTableRow> rows;
            for (const auto& [slot, item] : group.members) {
                tTableRow row = treeRow(*item, false);
                row.insert(row.begin(), slot ? "slot " + std::to_string(*slot) : "slot ?");
                rows.push_back(row);
            }
            writeTable(out, rows, "    ");
        }
    }
    writeGroup("system controllers", controllers, false);
    writeGroup("other items", others, true);
}

} // namespace

eExitCode runList(tExpertSession& session, const tListOptions& options, const tOutput& output)
{
    const std::vector<tItemRead> items =
        selectedItems(readItems(session.expert()), options.selection);
    std::vector<const tItemSummary*> shown;
    eExitCode code = kExitSuccess;
    for (const tItemRead& item : items) {
        if (item.failure) {
            output.error(*item.failure);
            code = kExitFailed;
        } else {
            shown.push_back(&item.summary);
        }
    }
    const tChassisMap places = options.tree || output.json ? readChassisMap() : tChassisMap{};
    if (output.json) {
        tJson list = tJson::array();
        for (const tItemSummary* item : shown)
            list.push_back(itemJson(*item, places.placeOf(*item)));
        output.out << tJson{{"items", list}}.dump(2) << '\n';
    } else if (options.namesOnly) {
        for (const tItemSummary* item : shown)
            output.out << item->name << '\n';
    } else if (shown.empty() && code == kExitSuccess) {
        output.out << (options.selection.narrows()
                           ? "no items: none is of the kind or at the location asked for\n"
                           : "no items: the link manager reports no KYL device\n");
    } else if (options.tree) {
        writeTree(output.out, shown, places);
    } else if (!shown.empty()) {
        std::vector<tTableRow> rows{{"NAME", "KIND", "PCI", "MODEL", "FIRMWARE"}};
        for (const tItemSummary* item : shown)
            rows.push_back(itemRow(*item, true));
        writeTable(output.out, rows);
    }
    return code;
}

} // namespace kylcfg
