/*
 * Prints the properties of the named items or of all items. It gathers the bags first, then reads
 * them one by one, and either writes text as it goes or builds a JSON document that is written
 * once at the end.
 */
#include "command_error.h"
#include "commands.h"
#include "item_bags.h"
#include "property_reader.h"
#include "property_text.h"

#include <ostream>

namespace kylcfg {

eExitCode runShow(tExpertSession& session, const tShowOptions& options, const tOutput& output)
{
    // The two sides are equal in exactly the refused cases: --all together with names, and neither
    // of them.
    if (options.all == !options.names.empty())
        throw tCommandError(kExitUsage, "name the items to show, or give --all (not both)");
    std::vector<tComRef<IcxSysPropertyBag>> bags;
    if (options.all) {
        bags = allItemBags(session.expert());
    } else {
        for (const std::string& name : options.names)
            bags.push_back(itemBag(session.expert(), name));
    }
    tJson items = tJson::array();
    bool first = true;
    for (const auto& bag : bags) {
        const std::vector<tProperty> properties = readProperties(bag.get());
        // An item whose name cannot be read is still shown, under "?".
        const std::string name = textProperty(bag.get(), kPropName).value_or("?");
        if (output.json) {
            tJson list = tJson::array();
            for (const tProperty& property : properties)
                list.push_back(propertyJson(property));
            items.push_back({{"name", name}, {"properties", list}});
            continue;
        }
        // The blank line goes before every item but the first, so none trails the output.
        if (!first) output.out << '\n';
        first = false;
        output.out << name << '\n';
        for (const tProperty& property : properties)
            output.out << "  " << propertyLine(property) << '\n';
    }
    if (output.json) output.out << tJson{{"items", items}}.dump(2) << '\n';
    return kExitSuccess;
}

} // namespace kylcfg
