// confixcpp::ItemCacheInterface: the items an expert publishes, by name, kept current by notices
// of arrival, change and removal that are applied at the next Refresh. Names are UTF-8. The
// owner destroys the cache as what it is, never through this interface.
#pragma once

#include "confixcpp/item/item_handle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace confixcpp {

class ItemCacheInterface {
public:
    ItemCacheInterface(const ItemCacheInterface&) = delete;
    ItemCacheInterface& operator=(const ItemCacheInterface&) = delete;

    // Applies the notices posted since the last Refresh; the first one loads every item.
    virtual void Refresh() = 0;
    // Appends the names of the cached items, in name order.
    virtual void GetItemNames(std::vector<std::string>& names) = 0;
    virtual bool IsEmpty() = 0;
    // The item, with a reference for the caller; ItemNotExistException for an unknown name.
    virtual ItemHandle GetItem(const std::string& name) = 0;
    virtual bool HasItem(const std::string& name) = 0;
    // Every cached item, in name order.
    virtual std::vector<ItemHandle> GetItems() = 0;

    // Notices, kept in the order posted until the next Refresh.
    virtual void PostAdded(const std::string& name) = 0;
    virtual void PostAdded(const std::vector<std::string>& names) = 0;
    virtual void PostChanged(const std::string& name) = 0;
    virtual void PostChanged(const std::vector<std::string>& names) = 0;
    virtual void PostRemoved(const std::string& name) = 0;
    virtual void PostRemoved(const std::vector<std::string>& names) = 0;
    // A notice of kind kItemAdded, kItemRemoved or kItemChanged; see ItemCache for other kinds.
    virtual void Post(uint32_t kind, const std::vector<std::string>& names) = 0;
    virtual void Post(uint32_t kind, const std::string& name) = 0;

protected:
    ItemCacheInterface() = default;
    ~ItemCacheInterface() = default;
};

} // namespace confixcpp
