/*
 * Tests how the cache follows its notices: what is posted takes effect only at a Refresh, which
 * fetches items from the factory. The fixture joins a cache to a recording factory and a count of
 * living items, so a test sees what the cache holds, what it asked for and what it let go. Notice
 * tests refresh once to load, post, refresh again, then compare names, serials or change counts.
 * That first refresh matters, because notices posted before a successful load are discarded. The
 * failure tests bring factories that throw from CreateItems.
 */
#include "confixcpp/cache/item_cache.h"

#include "cache_test_support.h"
#include "confixcpp/exceptions.h"

#include <watchdog.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace cachetest {
namespace {

using Names = std::vector<std::string>;

class ItemCacheTest : public ::testing::Test {
protected:
    Names names()
    {
        Names listed;
        m_cache.GetItemNames(listed);
        return listed;
    }
    // The serial is read while the temporary handle still holds the item. Returning the number
    // leaves no reference behind that would disturb the live counts.
    uint32_t serialOf(const std::string& name) { return testItem(m_cache.GetItem(name)).serial(); }

    // Members are destroyed in reverse order, so the cache releases its items while the factory
    // and the life count they report to still exist.
    itemtest::Lives m_lives;
    // Listed out of order on purpose: a result of A, B shows that the cache did the sorting.
    TestFactory m_factory{{"B", "A"}, &m_lives};
    confixcpp::ItemCache m_cache{m_factory};
};

TEST_F(ItemCacheTest, NothingIsLoadedBeforeTheFirstRefresh)
{
    EXPECT_TRUE(m_cache.IsEmpty());
    EXPECT_TRUE(names().empty());
    EXPECT_FALSE(m_cache.HasItem("A"));
    EXPECT_EQ(m_factory.listCalls(), 0);
}

TEST_F(ItemCacheTest, TheFirstRefreshLoadsEveryItemAndDiscardsEarlierNotices)
{
    // Each of these would show if it were applied after the load: A would be missing, C would be
    // present, or B would count one change.
    m_cache.PostRemoved("A");
    m_cache.PostAdded("C");
    m_cache.PostChanged("B");
    m_cache.Refresh();
    EXPECT_EQ(names(), (Names{"A", "B"}));
    EXPECT_EQ(m_factory.createCalls(), (std::vector<Names>{{"B", "A"}}))
        << "one call for everything the factory listed";
    EXPECT_EQ(testItem(m_cache.GetItem("B")).changes(), 0);

    m_cache.Refresh();
    EXPECT_EQ(m_factory.listCalls(), 1) << "only the first refresh lists";
    EXPECT_EQ(m_factory.createCalls().size(), 1u) << "a refresh with no notices makes nothing";
}

TEST_F(ItemCacheTest, ItemsAreKeyedByTheNameTheyReport)
{
    // CreateItems may answer in any order. A cache that paired items with the requested names by
    // position would file the item Slot4 under Slot2 when three items come back reversed.
    m_factory.answerReversed();
    m_factory.setNames({"Slot2", "Slot3", "Slot4"});
    m_cache.Refresh();
    for (const char* name : {"Slot2", "Slot3", "Slot4"})
        EXPECT_EQ(m_cache.GetItem(name)->GetName(), name);
}

TEST_F(ItemCacheTest, NamesAreOrderedByUnsignedBytes)
{
    // Covers the cases where orderings differ: a prefix comes first (Slot before Slot10), digits
    // compare as characters (Slot10 before Slot2), and capitals precede small letters (B before
    // a). The byte 0xC3 sorts after z, 0x7A; compared as a signed char it would be negative and
    // come first.
    m_factory.setNames({"Slot2", "a", "Slot10", "\xC3\xA9", "B", "Slot", "z"});
    m_cache.Refresh();
    EXPECT_EQ(names(), (Names{"B", "Slot", "Slot10", "Slot2", "a", "z", "\xC3\xA9"}));
    std::vector<std::string> itemNames;
    for (const confixcpp::ItemHandle& item : m_cache.GetItems())
        itemNames.push_back(item->GetName());
    EXPECT_EQ(itemNames, names()) << "GetItems walks the same order";
}

TEST_F(ItemCacheTest, GetItemNamesAppendsAfterWhatTheVectorHolds)
{
    m_cache.Refresh();
    Names listed{"kept"};
    m_cache.GetItemNames(listed);
    EXPECT_EQ(listed, (Names{"kept", "A", "B"}));
}

TEST_F(ItemCacheTest, AnUnknownNameIsNotAnItem)
{
    m_cache.Refresh();
    EXPECT_THROW(m_cache.GetItem("C"), confixcpp::ItemNotExistException);
    EXPECT_FALSE(m_cache.HasItem("C"));
    EXPECT_TRUE(m_cache.HasItem("A"));
}

TEST_F(ItemCacheTest, ARemovalBeforeAnArrivalOfOneNameMakesANewItem)
{
    m_cache.Refresh();
    // Only the number is kept. A handle held here would keep the old item alive, and the live
    // count below would be 3 instead of 2.
    const uint32_t old = serialOf("A");
    m_cache.Post(kItemRemoved, Names{"A"});
    // Applied the other way round, the arrival would be dropped because A is still cached, and the
    // removal would then leave no A at all.
    m_cache.Post(kItemAdded, Names{"A"});
    m_cache.Refresh();
    EXPECT_NE(serialOf("A"), old);
    EXPECT_EQ(m_lives.live(), 2) << "the old item went with its cache entry";
}

TEST_F(ItemCacheTest, AnArrivalOfACachedNameKeepsTheCachedItem)
{
    m_cache.Refresh();
    const uint32_t old = serialOf("A");
    m_cache.Post(kItemAdded, std::string("A"));
    m_cache.Refresh();
    EXPECT_EQ(serialOf("A"), old);
    EXPECT_EQ(m_lives.live(), 2) << "the factory's new item was dropped";
}

TEST_F(ItemCacheTest, ChangesReachTheCachedItemsOnceEachAsPosted)
{
    m_cache.Refresh();
    // A is named twice and must be told twice; Nope is skipped without stopping the second A from
    // being reached.
    m_cache.PostChanged(Names{"A", "Nope", "A"});
    m_cache.Post(kItemChanged, std::string("B"));
    m_cache.Refresh();
    EXPECT_EQ(testItem(m_cache.GetItem("A")).changes(), 2) << "duplicates are kept";
    EXPECT_EQ(testItem(m_cache.GetItem("B")).changes(), 1);
    EXPECT_EQ(names(), (Names{"A", "B"})) << "a change of an unknown name makes nothing";
}

TEST_F(ItemCacheTest, RemovalsOfUnknownNamesAreIgnored)
{
    m_cache.Refresh();
    // The unknown name comes first, so the removal of B also shows that the rest of the list is
    // still worked through.
    m_cache.PostRemoved(Names{"Nope", "B"});
    m_cache.PostRemoved(std::string("Nope"));
    m_cache.Refresh();
    EXPECT_EQ(names(), Names{"A"});
}

TEST_F(ItemCacheTest, OnlyTheThreeNoticeKindsArePostedAndKindFourIsRefused)
{
    m_cache.Refresh();
    EXPECT_THROW(m_cache.Post(4, Names{"C"}), confixcpp::UnexpectedException);
    EXPECT_THROW(m_cache.Post(4, std::string("C")), confixcpp::UnexpectedException);
    // These kinds are dropped without an exception. Taken for an arrival, C would appear; taken
    // for a removal, A would vanish.
    for (const uint32_t kind : {0u, 5u, 7u, 0xFFFFFFFFu}) {
        m_cache.Post(kind, Names{"C"});
        m_cache.Post(kind, std::string("A"));
    }
    m_cache.Refresh();
    EXPECT_EQ(names(), (Names{"A", "B"}));
    EXPECT_EQ(m_factory.createCalls().size(), 1u);
}

// Nothing would ever post the items a failed first load missed: the next refresh loads again,
// and still discards what was posted before it.
TEST_F(ItemCacheTest, AFailedFirstLoadIsMadeAgainByTheNextRefresh)
{
    m_factory.failNextList();
    m_cache.PostAdded("Early");
    EXPECT_THROW(m_cache.Refresh(), std::runtime_error);
    EXPECT_TRUE(m_cache.IsEmpty());
    m_cache.PostAdded("Late");
    m_cache.Refresh();
    EXPECT_EQ(names(), (Names{"A", "B"}));
    // The failed listing counts as well: one call that threw and one that loaded.
    EXPECT_EQ(m_factory.listCalls(), 2);

    // Loaded for good now: later refreshes list nothing.
    m_cache.PostAdded("C");
    m_cache.Refresh();
    EXPECT_EQ(names(), (Names{"A", "B", "C"}));
    EXPECT_EQ(m_factory.listCalls(), 2);
}

// The same when the items of the first listing cannot be made.
TEST(ItemCacheFailureTest, AFirstLoadWhoseItemsCannotBeMadeIsMadeAgain)
{
    class FailingOnce final : public confixcpp::ItemFactory {
    public:
        void ListItemNames(std::vector<std::string>& names) override { names = {"A"}; }
        void CreateItems(std::vector<confixcpp::ItemHandle>& items, const Names& names) override
        {
            if (m_fail) {
                // Cleared before the throw, so that the second Refresh gets through to m_made.
                m_fail = false;
                throw std::runtime_error("no such device");
            }
            m_made.CreateItems(items, names);
        }

    private:
        bool m_fail = true;
        TestFactory m_made;
    };
    FailingOnce factory;
    confixcpp::ItemCache cache(factory);
    EXPECT_THROW(cache.Refresh(), std::runtime_error);
    EXPECT_TRUE(cache.IsEmpty());
    cache.Refresh();
    EXPECT_TRUE(cache.HasItem("A"));
}

TEST(ItemCacheFailureTest, ARefreshThatFailsLosesItsNoticesAndReleasesTheMapLock)
{
    // A factory that cannot make the items it is asked for.
    class Failing final : public confixcpp::ItemFactory {
    public:
        void ListItemNames(std::vector<std::string>&) override {}
        void CreateItems(std::vector<confixcpp::ItemHandle>&, const Names&) override
        {
            throw std::runtime_error("no such device");
        }
    };
    Failing failing;
    confixcpp::ItemCache cache(failing);
    // CreateItems throws whenever it is called, so this load succeeds only because an empty
    // listing asks for no items. It must succeed, or the notice below would be discarded by a
    // repeated first load.
    cache.Refresh();
    cache.PostAdded("C");
    EXPECT_THROW(cache.Refresh(), std::runtime_error);
    cache.Refresh(); // the arrival was taken out and is not tried again
    bool answered = false;
    // Asked from another thread because a recursive lock left held would still let this thread in.
    // The plain bool is read only after the join.
    std::thread other([&] { answered = !cache.HasItem("C"); });
    qvtest::joinWithin(other, "HasItem on another thread after a failed refresh");
    EXPECT_TRUE(answered);
}

TEST_F(ItemCacheTest, AnItemRemovedFromTheCacheLivesWhileAHandleHoldsIt)
{
    m_cache.Refresh();
    const std::vector<confixcpp::ItemHandle> held = m_cache.GetItems();
    m_cache.PostRemoved(Names{"A", "B"});
    m_cache.Refresh();
    EXPECT_TRUE(m_cache.IsEmpty());
    EXPECT_EQ(m_lives.live(), 2);
    // GetItems answers in name order, so the first handle is A, still usable after its cache entry
    // is gone.
    EXPECT_EQ(held[0]->GetName(), "A");
}

TEST(ItemCacheLifetimeTest, DestroyingTheCacheReleasesEveryItem)
{
    itemtest::Lives lives;
    TestFactory factory({"A", "B", "C"}, &lives);
    {
        confixcpp::ItemCache cache(factory);
        cache.Refresh();
        // Still pending when the cache is destroyed: no item is made for D, so the count stays at
        // 3.
        cache.PostAdded("D");
        EXPECT_EQ(lives.live(), 3);
    }
    EXPECT_EQ(lives.live(), 0);
}

} // namespace
} // namespace cachetest
