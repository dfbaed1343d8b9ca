/*
 * Answers name and property queries by refreshing the cache, then copying out names or the bags of
 * the items it holds. The query with tags also sorts the wanted tags by update mode, which decides
 * whether it answers at once, updates in place first, or queues the work and throws.
 */
#include "confixcpp/cache/item_cache_expert.h"

#include "confixcpp/cache/async_attribute_updater.h"
#include "confixcpp/cache/functor_task.h"
#include "confixcpp/exceptions.h"
#include "confixcpp/item/item.h"
#include "confixcpp/item/item_handle.h"

#include <qvkylcfe/cxhostobjects.h>

namespace confixcpp {

ItemCacheExpert::ItemCacheExpert(ItemCacheInterface& cache, NotificationHandler& notifications,
                                 TaskQueue& queue) noexcept
    : m_cache(&cache), m_notifications(&notifications), m_queue(&queue)
{
}

void ItemCacheExpert::GetItemNames(std::vector<std::string>& names)
{
    m_cache->Refresh();
    m_cache->GetItemNames(names);
}

void ItemCacheExpert::GetAllProperties(std::vector<IcxSysPropertyBag*>& bags)
{
    m_cache->Refresh();
    const std::vector<ItemHandle> items = m_cache->GetItems();
    // With room made first, appending a copy cannot fail and lose its reference.
    bags.reserve(bags.size() + items.size());
    for (const ItemHandle& item : items) {
        item->BuildProperties();
        bags.push_back(item->GetPropertyBag().Detach());
    }
}

void ItemCacheExpert::GetProperties(IcxSysPropertyBag*& out, const std::string& name)
{
    m_cache->Refresh();
    // Throws for an unknown name before out is written, so the caller's pointer keeps its value.
    const ItemHandle item = m_cache->GetItem(name);
    item->BuildProperties();
    out = item->GetPropertyBag().Detach();
}

void ItemCacheExpert::GetProperties(IcxSysPropertyBag*& out, const std::string& name,
                                    const std::vector<uint32_t>& tags, bool deferralAllowed)
{
    m_cache->Refresh();
    const ItemHandle item = m_cache->GetItem(name);
    item->OnChanged();
    item->BuildProperties();

    std::vector<uint32_t> deferred;
    // An empty tag list leaves deferred empty, so the bag is copied straight away.
    for (const uint32_t tag : tags) {
        if (item->GetUpdateMode(tag) == kUpdateModeDeferred) deferred.push_back(tag);
    }

    if (!deferred.empty()) {
        if (deferralAllowed) {
            // The task gets the whole list: for tags {A, B} with only B deferred it receives both,
            // while the in-place update below receives only B.
            m_queue->Enqueue(makeFunctorTask(AsyncAttributeUpdater(*m_notifications, item, tags)));
            CONFIXCPP_THROW(RefreshPendingException);
        }
        if (item->UpdateAttributes(deferred))
            m_notifications->Notify(kItemChanged, item->GetName());
    }

    // Copied last, after any in-place update has finished.
    out = item->GetPropertyBag().Detach();
}

} // namespace confixcpp
