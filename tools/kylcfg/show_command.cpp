/*
 * Prints the properties of chosen items as text or JSON. runShow checks the options before it
 * touches the session, gets the items from itemsToShow and reads their bags in turn; text goes out
 * item by item, JSON as one document at the end. An item that could not be read becomes an error
 * message and an exit code, and the loop goes on with the next.
 */
#include "command_error.h"
#include "commands.h"
#include "item_bags.h"
#include "property_reader.h"
#include "property_text.h"

#include <ostream>

namespace kylcfg {

namespace {

// The items to show: those named, in the order named, or those the selection selects.
std::vector<tItemRead> itemsToShow(IcxSysExpert* expert, const tShowOptions& options)
{
    if (options.names.empty()) return selectedItems(readItems(expert), options.selection);
    std::vector<tItemRead> items;
    for (const std::string& name : options.names) {
        tItemRead item = readItem(expert, name);
        // A failed read passes whatever the selection, so that runShow reports it; an item read
        // but not selected is dropped without a message.
        if (item.failure || !options.selection.narrows() || options.selection.selects(item.summary))
            items.push_back(std::move(item));
    }
    return items;
}

} // namespace

eExitCode runShow(tExpertSession& session, const tShowOptions& options, const tOutput& output)
{
    const bool selects = options.all || options.selection.narrows();
    if (options.names.empty() && !selects)
        throw tCommandError(kExitUsage, "name the items to show, or give --all, --slot or --kind",
                            "'kylcfg list' shows the items");
    if (options.all && !options.names.empty())
        throw tCommandError(kExitUsage, "name the items to show, or give --all (not both)");
    tJson items = tJson::array();
    bool first = true;
    eExitCode code = kExitSuccess;
    for (const tItemRead& item : itemsToShow(session.expert(), options)) {
        if (item.failure) {
            output.error(*item.failure);
            // A failure outweighs a refusal: the exit code says the worst that happened.
            if (code != kExitFailed) code = item.failure->exitCode();
            continue;
        }
        const std::vector<tProperty> properties = readProperties(item.bag.get());
        if (output.json) {
            tJson list = tJson::array();
            for (const tProperty& property : properties)
                list.push_back(propertyJson(property));
            items.push_back({{"name", item.summary.name}, {"properties", list}});
            continue;
        }
        // Only items written count, so a failed first item leaves no blank line at the top.
        if (!first) output.out << '\n';
        first = false;
        output.out << item.summary.name << '\n';
        for (const tProperty& property : properties)
            output.out << "  " << propertyLine(property) << '\n';
    }
    // Written even when no item was read, with an empty items array.
    if (output.json) output.out << tJson{{"items", items}}.dump(2) << '\n';
    return code;
}

} // namespace kylcfg
