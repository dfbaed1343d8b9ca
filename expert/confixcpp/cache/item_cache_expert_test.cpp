/*
 * Tests ItemCacheExpert on a real ItemCache whose items come from a test factory, with a handler
 * and a queue that record what they are given. A property request goes through the cache to the
 * named item; tags the item marks as deferred are either updated at once or put in the queue as a
 * task, and then the call throws. Queued tasks wait until a test calls runAll(), so the state
 * before and after the background step can be checked apart. Counters on the items and a shared
 * count of living items show which hooks ran and whether references were given back.
 */
#include "confixcpp/cache/item_cache_expert.h"

#include "cache_test_support.h"
#include "confixcpp/cache/async_attribute_updater.h"
#include "confixcpp/cache/functor_task.h"
#include "confixcpp/cache/item_cache.h"
#include "confixcpp/exceptions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cachetest {
namespace {

using Names = std::vector<std::string>;
using Tags = std::vector<uint32_t>;

// A tag is slow only once a test hands it to setDeferredTags. Without that call kSlowTag is served
// by the build just as kQuickTag is.
constexpr uint32_t kSlowTag = 0x1D00A000;
constexpr uint32_t kOtherSlowTag = 0x1D000000;
constexpr uint32_t kQuickTag = 0x1004000;

class ItemCacheExpertTest : public ::testing::Test {
protected:
    // The first query loads the cache.
    void load()
    {
        // The names are thrown away; the refresh behind the call is what counts. item() asks the
        // cache directly, and the cache holds nothing before its first refresh, so a test that
        // prepares an item before its first property request must load first.
        Names names;
        m_expert.GetItemNames(names);
    }
    itemtest::TestItem& item(const std::string& name) { return testItem(m_cache.GetItem(name)); }

    // The deferred update a queued task carries.
    const confixcpp::AsyncAttributeUpdater& queuedUpdate(std::size_t index)
    {
        using Task = confixcpp::FunctorTask<confixcpp::AsyncAttributeUpdater>;
        // The queue hands out tasks by their base type. The cast reaches the updater inside and
        // also checks that the expert queued exactly this kind of task.
        const auto* task = dynamic_cast<const Task*>(&m_queue.at(index).task());
        EXPECT_NE(task, nullptr);
        return task->function();
    }

    // Declaration order matters: the expert is built from the cache, the handler and the queue, so
    // it comes last and is destroyed first. m_lives comes first because items may still report to
    // it while the cache and the queue go. The factory lists Slot3 before Slot2, so sorted results
    // cannot come from the listing order.
    itemtest::Lives m_lives;
    TestFactory m_factory{{"Slot3", "Slot2"}, &m_lives};
    confixcpp::ItemCache m_cache{m_factory};
    RecordingHandler m_notices;
    RecordingQueue m_queue;
    confixcpp::ItemCacheExpert m_expert{m_cache, m_notices, m_queue};
};

TEST_F(ItemCacheExpertTest, NamesComeFromARefreshedCache)
{
    Names names{"kept"};
    m_expert.GetItemNames(names);
    EXPECT_EQ(names, (Names{"kept", "Slot2", "Slot3"}));
    // Posting only records the notice. Slot4 shows up because the next GetItemNames refreshes the
    // cache before it reads it.
    m_cache.PostAdded("Slot4");
    names.clear();
    m_expert.GetItemNames(names);
    EXPECT_EQ(names, (Names{"Slot2", "Slot3", "Slot4"}));
}

TEST_F(ItemCacheExpertTest, AllPropertiesAreOneFreshBagPerItemInNameOrder)
{
    std::vector<IcxSysPropertyBag*> bags{nullptr};
    m_expert.GetAllProperties(bags);
    ASSERT_EQ(bags.size(), 3u);
    EXPECT_EQ(bags[0], nullptr) << "appended after what the vector held";
    EXPECT_EQ(itemtest::nameInBag(bags[1]), "Slot2");
    EXPECT_EQ(itemtest::nameInBag(bags[2]), "Slot3");
    EXPECT_EQ(item("Slot2").builds(), 1);
    EXPECT_EQ(item("Slot3").builds(), 1);
    EXPECT_EQ(bags[1]->Release(), 0u) << "each pointer carries one reference";
    EXPECT_EQ(bags[2]->Release(), 0u);
}

TEST_F(ItemCacheExpertTest, OneItemsPropertiesAreBuiltThenCopied)
{
    IcxSysPropertyBag* bag = nullptr;
    m_expert.GetProperties(bag, "Slot2");
    ASSERT_NE(bag, nullptr);
    EXPECT_EQ(itemtest::nameInBag(bag), "Slot2");
    EXPECT_EQ(item("Slot2").builds(), 1);
    EXPECT_EQ(item("Slot2").changes(), 0);
    EXPECT_EQ(bag->Release(), 0u);

    // Both forms must throw for an unknown name and leave the caller's pointer as it was.
    IcxSysPropertyBag* none = nullptr;
    EXPECT_THROW(m_expert.GetProperties(none, "Slot9"), confixcpp::ItemNotExistException);
    EXPECT_THROW(m_expert.GetProperties(none, "Slot9", Tags{kQuickTag}, true),
                 confixcpp::ItemNotExistException);
    EXPECT_EQ(none, nullptr);
}

TEST_F(ItemCacheExpertTest, TagsBroughtUpToDateByTheBuildNeedNoUpdate)
{
    // No load() here: the request itself has to refresh the cache before it can find Slot2.
    IcxSysPropertyBag* bag = nullptr;
    m_expert.GetProperties(bag, "Slot2", Tags{kQuickTag, kSlowTag}, true);
    ASSERT_NE(bag, nullptr);
    EXPECT_EQ(bag->Release(), 0u);
    EXPECT_EQ(item("Slot2").changes(), 1) << "the change hook runs before the build";
    EXPECT_EQ(item("Slot2").builds(), 1);
    EXPECT_EQ(item("Slot2").updates(), 0);
    EXPECT_EQ(m_queue.size(), 0u);
    EXPECT_TRUE(m_notices.notices().empty());
}

TEST_F(ItemCacheExpertTest, ADeferredTagWithDeferralAllowedQueuesOneUpdateAndThrows)
{
    load();
    // Two deferred tags, yet one queued task is expected: the tags of a request share an update.
    item("Slot2").setDeferredTags({kSlowTag, kOtherSlowTag});
    IcxSysPropertyBag* bag = nullptr;
    EXPECT_THROW(
        m_expert.GetProperties(bag, "Slot2", Tags{kQuickTag, kSlowTag, kOtherSlowTag}, true),
        confixcpp::RefreshPendingException);
    EXPECT_EQ(bag, nullptr);
    ASSERT_EQ(m_queue.size(), 1u);
    EXPECT_EQ(queuedUpdate(0).tags(), (Tags{kQuickTag, kSlowTag, kOtherSlowTag}))
        << "the update carries every requested tag";
    EXPECT_EQ(queuedUpdate(0).item()->GetName(), "Slot2");
    EXPECT_EQ(item("Slot2").updates(), 0) << "nothing is updated on the host's thread";

    // The update runs in the background and says so whatever it found.
    m_queue.runAll();
    const std::vector<Tags> updated{{kQuickTag, kSlowTag, kOtherSlowTag}};
    EXPECT_EQ(item("Slot2").updatedTags(), updated);
    EXPECT_EQ(m_notices.notices(), (std::vector<Notice>{{kItemChanged, {"Slot2"}}}));
}

TEST_F(ItemCacheExpertTest, AFailingDeferredUpdateStillSendsTheNoticeTheHostWasPromised)
{
    load();
    item("Slot2").setDeferredTags({kSlowTag});
    item("Slot2").failUpdates();
    IcxSysPropertyBag* bag = nullptr;
    EXPECT_THROW(m_expert.GetProperties(bag, "Slot2", Tags{kSlowTag}, true),
                 confixcpp::RefreshPendingException);
    ASSERT_EQ(m_queue.size(), 1u);

    // The task's own guard swallows the failure; the host still hears of the item.
    m_queue.runAll();
    // The count of 1 shows that the update was really attempted, so the notice below follows a
    // failed attempt and not a skipped one.
    EXPECT_EQ(item("Slot2").updates(), 1);
    EXPECT_EQ(m_notices.notices(), (std::vector<Notice>{{kItemChanged, {"Slot2"}}}));
}

TEST_F(ItemCacheExpertTest, ADeferredTagWithoutDeferralUpdatesNowAndNotifiesOnlyAChange)
{
    load();
    item("Slot2").setDeferredTags({kSlowTag});
    // Two rounds give two updates but a single notice: an update that answers false is not
    // announced. The bag is returned in both rounds.
    for (const bool changed : {false, true}) {
        item("Slot2").setUpdateAnswer(changed);
        IcxSysPropertyBag* bag = nullptr;
        m_expert.GetProperties(bag, "Slot2", Tags{kQuickTag, kSlowTag}, false);
        ASSERT_NE(bag, nullptr) << changed;
        EXPECT_EQ(bag->Release(), 0u);
    }
    // kQuickTag was requested too but is missing here, unlike in the queued update, which carries
    // the whole request.
    EXPECT_EQ(item("Slot2").updatedTags(), (std::vector<Tags>{{kSlowTag}, {kSlowTag}}))
        << "only the deferred tags are updated";
    EXPECT_EQ(m_queue.size(), 0u);
    EXPECT_EQ(m_notices.notices(), (std::vector<Notice>{{kItemChanged, {"Slot2"}}}));
}

TEST_F(ItemCacheExpertTest, AQueuedUpdateKeepsItsItemAliveAfterTheCacheDropsIt)
{
    load();
    item("Slot2").setDeferredTags({kSlowTag});
    IcxSysPropertyBag* bag = nullptr;
    EXPECT_THROW(m_expert.GetProperties(bag, "Slot2", Tags{kSlowTag}, true),
                 confixcpp::RefreshPendingException);
    // After the refresh the cache has let go of Slot2. The two living items are Slot3 in the cache
    // and Slot2, held by the queued task alone.
    m_cache.PostRemoved("Slot2");
    m_cache.Refresh();
    EXPECT_EQ(m_lives.live(), 2);

    // A copy of the task holds its own reference too.
    std::unique_ptr<confixcpp::Task> copy = m_queue.at(0).task().Clone();
    // Running the queue gives up its task, but the clone still holds Slot2, so the count stays 2
    // until the clone is reset and only Slot3 is left.
    m_queue.runAll();
    EXPECT_EQ(m_lives.live(), 2);
    copy.reset();
    EXPECT_EQ(m_lives.live(), 1) << "the last task's reference took the item with it";
    EXPECT_EQ(m_notices.notices(), (std::vector<Notice>{{kItemChanged, {"Slot2"}}}));
}

} // namespace
} // namespace cachetest
