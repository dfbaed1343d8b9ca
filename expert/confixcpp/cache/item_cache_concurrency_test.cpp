// The item cache's whole chain at work on every thread that uses it at once: host threads
// querying, a thread posting notices as the plug-and-play worker does, the two queue threads
// running deferred updates and delivering notifications, and the host replacing its sink.
#include "cache_test_support.h"
#include "confixcpp/cache/async_notification_handler.h"
#include "confixcpp/cache/auto_task_queue.h"
#include "confixcpp/cache/item_cache.h"
#include "confixcpp/cache/item_cache_expert.h"
#include "confixcpp/cache/sync_notification_handler.h"
#include "confixcpp/cache/threaded_task_queue.h"
#include "confixcpp/exceptions.h"

#include <watchdog.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace cachetest {
namespace {

using Names = std::vector<std::string>;

constexpr uint32_t kSlowTag = 0x1D00A000;
constexpr uint32_t kQuickTag = 0x1004000;
constexpr int kRounds = 150;

TEST(ItemCacheConcurrencyTest, QueriesNoticesAndBackgroundTasksRunTogether)
{
    Names steady;
    for (int i = 0; i < 16; ++i)
        steady.push_back("Slot" + std::to_string(i));
    itemtest::Lives lives;
    TestFactory factory(steady, &lives);

    RecordingSink sink;
    RecordingSink otherSink;
    threadtest::WaitableCount delivered;
    sink.onNotify([&] { delivered.add(); });
    otherSink.onNotify([&] { delivered.add(); });
    confixcpp::SyncNotificationHandler host(nullptr);
    host.SetSink(&sink);

    std::atomic<int> pending{0};
    std::atomic<int> immediate{0};
    {
        confixcpp::AutoTaskQueue queue(std::make_unique<confixcpp::ThreadedTaskQueue<2>>());
        confixcpp::AsyncNotificationHandler notifications(host, queue);
        confixcpp::ItemCache cache(factory);
        confixcpp::ItemCacheExpert expert(cache, notifications, queue);

        // Every item defers kSlowTag.
        Names loaded;
        expert.GetItemNames(loaded);
        ASSERT_EQ(loaded.size(), steady.size());
        for (const confixcpp::ItemHandle& item : cache.GetItems()) {
            testItem(item).setDeferredTags({kSlowTag});
            testItem(item).setUpdateAnswer(true);
        }

        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t) {
            threads.emplace_back([&, t] {
                for (int round = 0; round < kRounds; ++round) {
                    const std::string& name = steady[(round + t) % steady.size()];
                    Names names;
                    expert.GetItemNames(names);
                    IcxSysPropertyBag* bag = nullptr;
                    expert.GetProperties(bag, name);
                    bag->Release();
                    try {
                        bag = nullptr;
                        expert.GetProperties(bag, name, {kQuickTag, kSlowTag}, true);
                        ADD_FAILURE() << "a deferred tag answers later";
                    } catch (const confixcpp::RefreshPendingException&) {
                        ++pending;
                    }
                    expert.GetProperties(bag, name, {kQuickTag, kSlowTag}, false);
                    ++immediate;
                    bag->Release();
                    if (round % 10 == 0) {
                        std::vector<IcxSysPropertyBag*> bags;
                        expert.GetAllProperties(bags);
                        for (IcxSysPropertyBag* each : bags)
                            each->Release();
                    }
                }
            });
        }
        // The plug-and-play worker's part: change notices to the cache and to the host, and an
        // item that comes and goes.
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                const Names changed{steady[round % steady.size()], "Churn"};
                cache.PostChanged(changed);
                notifications.Notify(kItemChanged, changed);
                cache.Post(round % 2 == 0 ? kItemAdded : kItemRemoved, std::string("Churn"));
            }
        });
        // The host replacing its sink now and then.
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round)
                host.SetSink(round % 2 == 0 ? &otherSink : &sink);
        });
        qvtest::joinWithin(threads, "the hosts, the poster and the sink swaps");

        // Each deferred update and each immediate change notifies once, and so does the poster,
        // whichever sink is registered at the time. A notification a task makes while Stop drains
        // the queue would be dropped, so they are all awaited first.
        EXPECT_TRUE(delivered.waitFor(pending + immediate + kRounds));
        // Stop runs whatever is still queued before the cache and handlers go.
        queue.Stop();

        int updates = 0;
        for (const confixcpp::ItemHandle& item : cache.GetItems())
            updates += testItem(item).updates();
        EXPECT_EQ(updates, pending + immediate) << "every deferred update ran";
    }
    host.ClearSink();
    EXPECT_EQ(lives.live(), 0);
    EXPECT_EQ(sink.references(), 1u);
    EXPECT_EQ(otherSink.references(), 1u);
    EXPECT_EQ(sink.deliveries().size() + otherSink.deliveries().size(),
              static_cast<std::size_t>(pending + immediate + kRounds));
}

} // namespace
} // namespace cachetest
