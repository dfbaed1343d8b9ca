// ItemCacheExpert: the host's item queries over the item cache. Each query refreshes the cache
// first, then works on counted item handles outside the cache's locks, so an item removed
// meanwhile stays alive until the query is done with it. Property values an item brings up to date
// only slowly may be fetched in the background: the query then ends with RefreshPendingException
// and the host learns of the new values through a kItemChanged notification.
#pragma once

#include "confixcpp/cache/item_cache_interface.h"
#include "confixcpp/cache/notification_handler.h"
#include "confixcpp/cache/task_queue.h"

#include <qvkylcfe/cxpropbag.h>

#include <cstdint>
#include <string>
#include <vector>

namespace confixcpp {

class ItemCacheExpert {
public:
    // None of the three is owned; notifications is the expert's asynchronous handler, queue its
    // task queue. All outlive this object.
    ItemCacheExpert(ItemCacheInterface& cache, NotificationHandler& notifications,
                    TaskQueue& queue) noexcept;

    // Appends the names of all items, in name order.
    void GetItemNames(std::vector<std::string>& names);
    // Appends a copy of every item's bag, brought up to date, in name order; the vector holds
    // one reference per pointer (also those appended before a failure).
    void GetAllProperties(std::vector<IcxSysPropertyBag*>& bags);
    // A copy of the named item's bag, brought up to date, with one reference for the caller.
    // ItemNotExistException for an unknown name.
    void GetProperties(IcxSysPropertyBag*& out, const std::string& name);
    // The same for a list of wanted tags. When some of them are brought up to date only by the
    // item's deferred update: with deferral allowed, queues that update for all the tags and
    // throws RefreshPendingException (out is not touched); without, runs it now for those tags
    // and notifies kItemChanged when it reports a change.
    void GetProperties(IcxSysPropertyBag*& out, const std::string& name,
                       const std::vector<uint32_t>& tags, bool deferralAllowed);

private:
    ItemCacheInterface* m_cache;
    NotificationHandler* m_notifications;
    TaskQueue* m_queue;
};

} // namespace confixcpp
