#include "confixcpp/cache/item_cache.h"

#include "confixcpp/exceptions.h"
#include "confixcpp/propbag/cqv_cs_lock.h"

#include <qvkylcfe/cxhostobjects.h>

#include <utility>

namespace confixcpp {
namespace {

// A notice kind the cache cannot apply and refuses, unlike the unknown kinds it ignores.
constexpr uint32_t kRefusedNoticeKind = 4;

} // namespace

ItemCache::ItemCache(ItemFactory& factory) noexcept : m_factory(&factory) {}

ItemCache::~ItemCache() = default;

void ItemCache::Refresh()
{
    Toolbin::CqvCSLock holdMap(m_mapLock);

    Names arrivals;
    Names changes;
    Names removals;
    bool wasLoaded = false;
    {
        Toolbin::CqvCSLock holdPending(m_pendingLock);
        arrivals.swap(m_pendingArrivals);
        changes.swap(m_pendingChanges);
        removals.swap(m_pendingRemovals);
        wasLoaded = std::exchange(m_loaded, true);
    }

    if (!wasLoaded) {
        loadEverything();
        return;
    }

    // Removals first, so that a name removed and added again comes back as a new item.
    for (const std::string& name : removals)
        m_items.erase(name);

    for (const std::string& name : changes) {
        const auto found = m_items.find(name);
        if (found != m_items.end()) found->second->OnChanged();
    }

    applyArrivals(arrivals);
}

// The full load stands for every notice posted before it. Nothing posts the arrival of an item
// the first load missed, so a load that fails (the link manager's answer, memory) is made again
// by the next refresh instead of leaving the cache without items for good.
void ItemCache::loadEverything()
{
    try {
        Names arrivals;
        m_factory->ListItemNames(arrivals);
        applyArrivals(arrivals);
    } catch (...) {
        Toolbin::CqvCSLock holdPending(m_pendingLock);
        m_loaded = false;
        throw;
    }
}

void ItemCache::applyArrivals(const Names& arrivals)
{
    if (arrivals.empty()) return;
    std::vector<ItemHandle> created;
    m_factory->CreateItems(created, arrivals);
    for (ItemHandle& item : created) {
        // An item already cached under that name stays; the new one goes with `created`.
        m_items.try_emplace(item->GetName(), item);
    }
}

void ItemCache::GetItemNames(std::vector<std::string>& names)
{
    Toolbin::CqvCSLock hold(m_mapLock);
    names.reserve(names.size() + m_items.size());
    for (const auto& entry : m_items)
        names.push_back(entry.first);
}

bool ItemCache::IsEmpty()
{
    Toolbin::CqvCSLock hold(m_mapLock);
    return m_items.empty();
}

ItemHandle ItemCache::GetItem(const std::string& name)
{
    Toolbin::CqvCSLock hold(m_mapLock);
    const auto found = m_items.find(name);
    if (found == m_items.end()) CONFIXCPP_THROW(ItemNotExistException);
    return found->second;
}

bool ItemCache::HasItem(const std::string& name)
{
    Toolbin::CqvCSLock hold(m_mapLock);
    return m_items.find(name) != m_items.end();
}

std::vector<ItemHandle> ItemCache::GetItems()
{
    Toolbin::CqvCSLock hold(m_mapLock);
    std::vector<ItemHandle> items;
    items.reserve(m_items.size());
    for (const auto& entry : m_items)
        items.push_back(entry.second);
    return items;
}

void ItemCache::append(Names& pending, const std::string& name)
{
    Toolbin::CqvCSLock hold(m_pendingLock);
    pending.push_back(name);
}

void ItemCache::append(Names& pending, const Names& names)
{
    Toolbin::CqvCSLock hold(m_pendingLock);
    pending.insert(pending.end(), names.begin(), names.end());
}

void ItemCache::PostAdded(const std::string& name)
{
    append(m_pendingArrivals, name);
}

void ItemCache::PostAdded(const std::vector<std::string>& names)
{
    append(m_pendingArrivals, names);
}

void ItemCache::PostChanged(const std::string& name)
{
    append(m_pendingChanges, name);
}

void ItemCache::PostChanged(const std::vector<std::string>& names)
{
    append(m_pendingChanges, names);
}

void ItemCache::PostRemoved(const std::string& name)
{
    append(m_pendingRemovals, name);
}

void ItemCache::PostRemoved(const std::vector<std::string>& names)
{
    append(m_pendingRemovals, names);
}

void ItemCache::Post(uint32_t kind, const std::vector<std::string>& names)
{
    switch (kind) {
    case kItemAdded:
        PostAdded(names);
        break;
    case kItemRemoved:
        PostRemoved(names);
        break;
    case kItemChanged:
        PostChanged(names);
        break;
    case kRefusedNoticeKind:
        CONFIXCPP_THROW(UnexpectedException);
    default:
        break;
    }
}

void ItemCache::Post(uint32_t kind, const std::string& name)
{
    switch (kind) {
    case kItemAdded:
        PostAdded(name);
        break;
    case kItemRemoved:
        PostRemoved(name);
        break;
    case kItemChanged:
        PostChanged(name);
        break;
    case kRefusedNoticeKind:
        CONFIXCPP_THROW(UnexpectedException);
    default:
        break;
    }
}

} // namespace confixcpp
