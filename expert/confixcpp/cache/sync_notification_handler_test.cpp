/*
 * Tests delivery to a host sink through a recording sink that keeps what it receives and exposes
 * its reference count. A test registers the sink, notifies, then compares the recorded deliveries
 * or the count, where 1 means the handler holds nothing and 2 means the sink is registered. Later
 * tests change the sink from inside a delivery, refuse memory, and deliver from several threads
 * while the sink is being switched. A sink local to a test has to be cleared from the handler
 * before it goes out of scope.
 */
#include "confixcpp/cache/sync_notification_handler.h"

#include "cache_test_support.h"

#include <failing_allocator.h>

#include <watchdog.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace cachetest {
namespace {

// The expert face the sink is told a notification comes from; only its address matters.
IcxSysExpert* ownerFace()
{
    // Static, so each call returns the same address and a delivery's source can be compared with
    // it. Nothing is called through the pointer.
    alignas(void*) static unsigned char face[sizeof(void*)];
    return reinterpret_cast<IcxSysExpert*>(face);
}

class SyncNotificationHandlerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Cleared first, so the count that remains is the sink's own 1; anything higher is a
        // reference the handler lost track of.
        m_handler.ClearSink();
        EXPECT_EQ(m_sink.references(), 1u) << "the handler released its references";
    }

    // Declared before the handler, so it is destroyed after it and still exists when the handler's
    // destructor releases its sink.
    RecordingSink m_sink;
    confixcpp::SyncNotificationHandler m_handler{ownerFace()};
};

TEST_F(SyncNotificationHandlerTest, DeliversTheNamesInOrderWithKindAndSender)
{
    m_handler.SetSink(&m_sink);
    m_handler.Notify(kItemChanged, std::vector<std::string>{"Slot2", "Slot10", "PXI1"});
    m_handler.Notify(kItemAdded, std::string("Slot3"));
    const std::vector<Delivery> got = m_sink.deliveries();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].source, ownerFace());
    EXPECT_EQ(got[0].kind, kItemChanged);
    EXPECT_EQ(got[0].names, (std::vector<Wide>{wide("Slot2"), wide("Slot10"), wide("PXI1")}));
    EXPECT_EQ(got[1].kind, kItemAdded);
    EXPECT_EQ(got[1].names, std::vector<Wide>{wide("Slot3")});
}

TEST_F(SyncNotificationHandlerTest, WithoutASinkNothingIsDelivered)
{
    EXPECT_FALSE(m_handler.HasSink());
    // Dropped, not saved up: the sink registered on the next line must not receive it.
    m_handler.Notify(kItemChanged, std::string("Slot2"));
    m_handler.SetSink(&m_sink);
    EXPECT_TRUE(m_handler.HasSink());
    m_handler.ClearSink();
    EXPECT_FALSE(m_handler.HasSink());
    m_handler.Notify(kItemChanged, std::string("Slot2"));
    EXPECT_TRUE(m_sink.deliveries().empty());
}

TEST_F(SyncNotificationHandlerTest, AnEmptyListArrivesAsAnEmptyEnumeration)
{
    m_handler.SetSink(&m_sink);
    // An empty list is still a notification: the sink is called once, with an enumerator that
    // yields nothing.
    m_handler.Notify(kItemRemoved, std::vector<std::string>{});
    const std::vector<Delivery> got = m_sink.deliveries();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].names.empty());
}

TEST_F(SyncNotificationHandlerTest, ASinkThatFailsStillReceivesLaterNotifications)
{
    // The failure answered to the first notification must not unregister the sink or hold back the
    // second.
    m_sink.answer(E_FAIL);
    m_handler.SetSink(&m_sink);
    m_handler.Notify(kItemChanged, std::string("Slot2"));
    m_handler.Notify(kItemChanged, std::string("Slot3"));
    EXPECT_EQ(m_sink.deliveries().size(), 2u);
}

TEST_F(SyncNotificationHandlerTest, ANameThatIsNotUtf8DropsTheWholeNotification)
{
    m_handler.SetSink(&m_sink);
    // The byte 0xFF cannot occur in UTF-8. Slot2 is valid but is lost too, since the names travel
    // in one enumerator.
    m_handler.Notify(kItemChanged, std::vector<std::string>{"Slot2", "Sl\xFFot3"});
    m_handler.Notify(kItemChanged, std::vector<std::string>{"Slot4"});
    const std::vector<Delivery> got = m_sink.deliveries();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].names, std::vector<Wide>{wide("Slot4")});
}

TEST_F(SyncNotificationHandlerTest, ASinkKeepingTheEnumeratorReadsAllNamesLater)
{
    m_sink.keepLists();
    m_handler.SetSink(&m_sink);
    m_handler.Notify(kItemChanged, std::vector<std::string>{"Slot2", "Slot3"});
    const std::vector<IcxSysEnumStringList*> kept = m_sink.keptLists();
    ASSERT_EQ(kept.size(), 1u);
    // The vector passed to Notify is gone by now, so the enumerator must have its own copy of the
    // names. Reset starts it from the beginning, wherever earlier reading left it.
    ASSERT_EQ(kept[0]->Reset(), S_OK);
    EXPECT_EQ(readAll(kept[0]), (std::vector<Wide>{wide("Slot2"), wide("Slot3")}));
}

TEST_F(SyncNotificationHandlerTest, RegisteringTheSameSinkTwiceKeepsOneReference)
{
    m_handler.SetSink(&m_sink);
    m_handler.SetSink(&m_sink);
    // The sink's own reference plus one from the handler; a second registration that leaked would
    // give 3.
    EXPECT_EQ(m_sink.references(), 2u);
    RecordingSink other;
    m_handler.SetSink(&other);
    EXPECT_EQ(m_sink.references(), 1u) << "replacing a sink releases it";
    EXPECT_EQ(other.references(), 2u);
    m_handler.ClearSink();
    EXPECT_EQ(other.references(), 1u);
}

TEST_F(SyncNotificationHandlerTest, DestroyingTheHandlerReleasesTheSink)
{
    {
        confixcpp::SyncNotificationHandler handler(ownerFace());
        handler.SetSink(&m_sink);
        EXPECT_EQ(m_sink.references(), 2u);
    }
    EXPECT_EQ(m_sink.references(), 1u);
}

TEST_F(SyncNotificationHandlerTest, ASinkMayReplaceItselfFromInsideADelivery)
{
    RecordingSink next;
    // Runs while deliver holds the lock and is still calling m_sink. SetSink drops the handler's
    // reference, so only the one deliver took for the call keeps the old sink registered as in use
    // until the call returns.
    m_sink.onNotify([&] { m_handler.SetSink(&next); });
    m_handler.SetSink(&m_sink);
    // Delivered on another thread, as the task queue does; the recursive lock lets the sink in.
    std::thread delivering([&] { m_handler.Notify(kItemChanged, std::string("Slot2")); });
    qvtest::joinWithin(delivering, "a delivery on another thread");
    EXPECT_EQ(m_sink.deliveries().size(), 1u);
    EXPECT_EQ(m_sink.references(), 1u) << "the call's own reference went with the call";
    m_handler.Notify(kItemChanged, std::string("Slot3"));
    EXPECT_EQ(next.deliveries().size(), 1u);
    // next is a local and ends before TearDown runs, so the handler has to let go of it here.
    m_handler.ClearSink();
    EXPECT_EQ(next.references(), 1u);
}

TEST_F(SyncNotificationHandlerTest, RunningOutOfMemoryDropsTheNotificationAndLeaksNothing)
{
    m_handler.SetSink(&m_sink);
    // Made outside the action, so that its own allocations are not among those refused.
    const std::vector<std::string> names{"Slot2", "Slot3"};
    std::size_t delivered = 0;
    qvtest::forEachAllocationFailure(
        [&] { m_handler.Notify(kItemChanged, names); },
        [&](bool refused) {
            // The count moves only on a run without a refusal: from 0 it stays 0 through the
            // refused runs, then becomes 1. The reference count of 2 shows that the failing path
            // also gives back the reference taken for the call.
            const std::size_t now = m_sink.deliveries().size();
            EXPECT_EQ(now, delivered + (refused ? 0 : 1)) << "a refusal drops the notification";
            delivered = now;
            EXPECT_EQ(m_sink.references(), 2u);
            if (!refused) {
                EXPECT_EQ(m_sink.deliveries().back().names,
                          (std::vector<Wide>{wide("Slot2"), wide("Slot3")}));
            }
        });
}

// Deliveries from several threads while the sink is replaced over and over: the host never sees
// two notifications at once, and no reference is lost or leaked.
TEST_F(SyncNotificationHandlerTest, DeliveriesAndSinkChangesOnManyThreadsStaySerial)
{
    RecordingSink other;
    // Shared by both sinks: a delivery to one while the other is being called would show here.
    std::atomic<int> inside{0};
    std::atomic<int> mostInside{0};
    auto track = [&] {
        // With deliveries kept apart, now is always 1. A second delivery entering before the first
        // leaves would read 2, and the yield widens the window for that.
        const int now = ++inside;
        if (now > mostInside) mostInside = now;
        std::this_thread::yield();
        --inside;
    };
    m_sink.onNotify(track);
    other.onNotify(track);
    std::atomic<bool> stop{false};
    std::vector<std::thread> deliverers;
    for (int t = 0; t < 3; ++t) {
        deliverers.emplace_back([&] {
            for (int i = 0; i < 300; ++i)
                m_handler.Notify(kItemChanged, std::string("Slot2"));
        });
    }
    std::thread switcher([&] {
        // Steps through m_sink, other and no sink for i = 0, 1, 2, and so on until stopped, so
        // deliveries meet each kind of change.
        for (int i = 0; !stop; ++i) {
            if (i % 3 == 2)
                m_handler.ClearSink();
            else
                m_handler.SetSink(i % 3 == 0 ? &m_sink : &other);
        }
    });
    qvtest::joinWithin(deliverers, "the deliveries");
    // Set only after the deliverers are joined, so the switching goes on for as long as they
    // deliver.
    stop = true;
    qvtest::joinWithin(switcher, "the sink changes");
    // The switcher may have stopped at any step, so other could still be registered.
    m_handler.ClearSink();
    // Not an exact 1, because every delivery might happen to find no sink registered.
    EXPECT_LE(mostInside, 1);
    EXPECT_EQ(other.references(), 1u);
}

} // namespace
} // namespace cachetest
