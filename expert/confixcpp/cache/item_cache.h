// confixcpp::ItemCache: the item cache of the expert, filled by an ItemFactory on its first
// Refresh and then changed only by the notices posted to it.
//
// Two locks: the map lock guards the items and is held through a whole Refresh (which talks to
// the factory and the items); the pending lock guards the posted notices and is held only to
// append or take them. Only Refresh holds both, always the map lock first, so posting never waits
// for a running Refresh beyond the moment the notices are taken.
#pragma once

#include "confixcpp/cache/item_cache_interface.h"
#include "confixcpp/cache/item_factory.h"
#include "confixcpp/item/item_handle.h"
#include "confixcpp/propbag/cqv_cs.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace confixcpp {

class ItemCache final : public ItemCacheInterface {
public:
    // Empty and not loaded; the factory is not owned and outlives the cache.
    explicit ItemCache(ItemFactory& factory) noexcept;
    // Releases every item; pending notices are dropped.
    ~ItemCache();

    // The first call loads every item the factory lists and discards the notices posted before
    // it. Later calls apply removals, then changes (each cached item's OnChanged), then arrivals
    // (made by the factory in one call; a name already cached keeps its item). An exception from
    // the factory or an item ends the refresh there: the notices not yet applied are lost, and a
    // first load that failed is made again by the next call.
    void Refresh() override;
    void GetItemNames(std::vector<std::string>& names) override;
    bool IsEmpty() override;
    ItemHandle GetItem(const std::string& name) override;
    bool HasItem(const std::string& name) override;
    std::vector<ItemHandle> GetItems() override;

    void PostAdded(const std::string& name) override;
    void PostAdded(const std::vector<std::string>& names) override;
    void PostChanged(const std::string& name) override;
    void PostChanged(const std::vector<std::string>& names) override;
    void PostRemoved(const std::string& name) override;
    void PostRemoved(const std::vector<std::string>& names) override;
    // Kind 4 throws UnexpectedException; kinds other than the three notices and 4 are ignored.
    void Post(uint32_t kind, const std::vector<std::string>& names) override;
    void Post(uint32_t kind, const std::string& name) override;

private:
    using Names = std::vector<std::string>;
    // std::string orders by its bytes taken as unsigned char, the shorter name first when one is
    // a prefix of the other: "Slot10" before "Slot2", "B" before "a".
    using ItemMap = std::map<std::string, ItemHandle>;

    void append(Names& pending, const std::string& name);
    void append(Names& pending, const Names& names);
    void loadEverything();
    void applyArrivals(const Names& arrivals);

    ItemFactory* m_factory;
    Toolbin::CqvCS m_mapLock;
    ItemMap m_items;
    Toolbin::CqvCS m_pendingLock;
    bool m_loaded = false;
    Names m_pendingArrivals;
    Names m_pendingChanges;
    Names m_pendingRemovals;
};

} // namespace confixcpp
