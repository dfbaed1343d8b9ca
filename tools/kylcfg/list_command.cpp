/*
 * Lists the items as JSON, a flat table or a tree by kind of item. runList first reduces each bag
 * to a summary, so the writers work on plain values and no longer need the expert. Table and tree
 * share itemRow for the cells and writeTable for the alignment; the tree drops the firmware cell
 * of items without one. JSON gives null where the table shows a dash for the location or the
 * firmware.
 */
#include "commands.h"
#include "item_bags.h"
#include "property_text.h"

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

tJson itemJson(const tItemSummary& item)
{
    // pciLocationText is the one judge of completeness: with the function unknown, pci is null
    // though bus and device may still be numbers.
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
            {"chassis", optionalJson(item.chassis)}};
}

// Left-aligned columns, two spaces apart; the last column is not padded.
void writeTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows,
                const std::string& indent = {})
{
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        // Rows may differ in length, as in the tree; growing keeps the widths found so far and
        // starts new columns at 0.
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    }
    for (const auto& row : rows) {
        std::string line = indent;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            // Pads to the column width plus two: a 3-letter cell in a column of width 8 gets 8 - 3
            // + 2 = 7 spaces.
            if (i + 1 < row.size()) line += std::string(widths[i] - row[i].size() + 2, ' ');
        }
        // An empty last cell would otherwise leave the padding of the one before it.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out << line << '\n';
    }
}

std::vector<std::string> itemRow(const tItemSummary& item, bool withKind)
{
    std::vector<std::string> row{item.name};
    if (withKind) row.push_back(kindName(item.kind));
    row.push_back(pciLocationText(item));
    row.push_back(item.model.empty() ? "-" : item.model);
    row.push_back(item.firmware.value_or("-"));
    return row;
}

// A row of the tree, which names the firmware only where an item has one.
std::vector<std::string> treeRow(const tItemSummary& item, bool withKind)
{
    std::vector<std::string> row = itemRow(item, withKind);
    // Relies on itemRow putting the firmware last.
    if (!item.firmware) row.pop_back();
    return row;
}

// The groups of the tree, in this order.
int groupOf(uint32_t kind)
{
    switch (kind) {
    case 10:
    case 11:
        return 0;
    case 12:
        return 1;
    case 1:
        return 2;
    default:
        return 3;
    }
}

// Indexed by the answer of groupOf, so the titles, groupOf and the loop bound in writeTree change
// together.
const char* const kGroupTitles[] = {"host cards", "switchboxes", "system controllers",
                                    "other items"};

void writeTree(std::ostream& out, const std::vector<tItemSummary>& items)
{
    bool first = true;
    for (int group = 0; group < 4; ++group) {
        std::vector<const tItemSummary*> members;
        for (const tItemSummary& item : items)
            if (groupOf(item.kind) == group) members.push_back(&item);
        if (members.empty()) continue;
        if (!first) out << '\n';
        first = false;
        out << kGroupTitles[group] << '\n';
        // Groups 0, 2 and 3 are plain tables; the last one can mix unknown kinds, so it alone
        // shows the kind column.
        if (group != 1) {
            std::vector<std::vector<std::string>> rows;
            for (const tItemSummary* item : members)
                rows.push_back(treeRow(*item, group == 3));
            writeTable(out, rows, "  ");
            continue;
        }
        // Switchboxes under the text of the chassis they sit in, in the order first met.
        std::vector<std::string> chassisOrder;
        std::map<std::string, std::vector<std::vector<std::string>>> byChassis;
        for (const tItemSummary* item : members) {
            const std::string chassis = item->chassis.value_or("(no chassis text)");
            // Tested before the next line, whose operator[] creates the entry; the map itself
            // sorts by text, hence the separate order.
            if (!byChassis.count(chassis)) chassisOrder.push_back(chassis);
            byChassis[chassis].push_back(treeRow(*item, false));
        }
        for (const std::string& chassis : chassisOrder) {
            out << "  " << chassis << '\n';
            writeTable(out, byChassis[chassis], "    ");
        }
    }
}

} // namespace

eExitCode runList(tExpertSession& session, const tListOptions& options, const tOutput& output)
{
    std::vector<tItemSummary> items;
    for (const auto& bag : allItemBags(session.expert()))
        items.push_back(summarize(bag.get()));
    // JSON comes before the empty check, so no items gives an empty array rather than a sentence.
    if (output.json) {
        tJson list = tJson::array();
        for (const tItemSummary& item : items)
            list.push_back(itemJson(item));
        output.out << tJson{{"items", list}}.dump(2) << '\n';
        return kExitSuccess;
    }
    if (items.empty()) {
        output.out << "no items: the link manager reports no KYL device\n";
        return kExitSuccess;
    }
    if (options.tree) {
        writeTree(output.out, items);
        return kExitSuccess;
    }
    // The titles are an ordinary row, so they count for the widths; their order must match itemRow
    // with the kind.
    std::vector<std::vector<std::string>> rows{{"NAME", "KIND", "PCI", "MODEL", "FIRMWARE"}};
    for (const tItemSummary& item : items)
        rows.push_back(itemRow(item, true));
    writeTable(output.out, rows);
    return kExitSuccess;
}

} // namespace kylcfg
