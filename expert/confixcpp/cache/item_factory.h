// confixcpp::ItemFactory: where the item cache gets its items from.
#pragma once

#include "confixcpp/item/item_handle.h"

#include <string>
#include <vector>

namespace confixcpp {

class ItemFactory {
public:
    ItemFactory(const ItemFactory&) = delete;
    ItemFactory& operator=(const ItemFactory&) = delete;
    virtual ~ItemFactory() = default;

    // Appends the names of all items that exist now.
    virtual void ListItemNames(std::vector<std::string>& names) = 0;
    // Appends new items for the given names, in any order, each handle holding one reference.
    // The cache keys each item by the name the item reports.
    virtual void CreateItems(std::vector<ItemHandle>& items,
                             const std::vector<std::string>& names) = 0;

protected:
    ItemFactory() = default;
};

} // namespace confixcpp
