#include "confixcpp/item/item_handle.h"

#include "confixcpp/item/item_test_support.h"

#include <failing_allocator.h>

#include <watchdog.h>

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <thread>
#include <utility>
#include <vector>

namespace itemtest {
namespace {

TEST(ItemHandleTest, ANewHandleStartsAtZeroAndItsCreatorTakesTheFirstReference)
{
    Lives lives;
    confixcpp::SharedPtrHelper<confixcpp::Item>* helper =
        confixcpp::SharedPtrHelper<confixcpp::Item>::Create(
            std::make_unique<TestItem>("Slot2", &lives));
    // The helper is created with a count of zero, so this first AddRef makes the test an owner;
    // each AddRef here needs its own Release.
    EXPECT_EQ(helper->AddRef(), 1u);
    EXPECT_EQ(helper->AddRef(), 2u);
    EXPECT_EQ(helper->Release(), 1u);
    EXPECT_EQ(lives.live(), 1);
    EXPECT_EQ(helper->Release(), 0u);
    EXPECT_EQ(lives.live(), 0) << "the last Release deletes the item";
}

TEST(ItemHandleTest, CopiesShareOneItemThatGoesWithTheLastReference)
{
    Lives lives;
    confixcpp::ItemHandle first = confixcpp::makeItemHandle<TestItem>("Slot2", &lives);
    confixcpp::ItemHandle second = first;
    confixcpp::ItemHandle third;
    third = second;
    EXPECT_EQ(second.get(), first.get());
    EXPECT_EQ(third->GetName(), "Slot2");

    first.reset();
    second = confixcpp::ItemHandle();
    // first and second have let go, so third alone keeps the item alive.
    EXPECT_EQ(lives.live(), 1);
    confixcpp::ItemHandle moved = std::move(third);
    EXPECT_FALSE(third);
    EXPECT_EQ(lives.live(), 1);
    moved.reset();
    EXPECT_EQ(lives.live(), 0);
}

TEST(ItemHandleTest, HandleRunsTheDerivedDestructorThroughTheItem)
{
    // A class whose destructor records that it ran, reached only through confixcpp::Item.
    class Recording : public TestItem {
    public:
        Recording(bool& destroyed) : TestItem("Recording"), m_destroyed(destroyed) {}
        ~Recording() override { m_destroyed = true; }

    private:
        bool& m_destroyed;
    };
    // Declared before the handle because the item's destructor writes to it through a reference.
    bool destroyed = false;
    confixcpp::ItemHandle handle = confixcpp::makeItemHandle<Recording>(destroyed);
    handle.reset();
    EXPECT_TRUE(destroyed);
}

TEST(ItemHandleTest, AHandleThatCannotBeAllocatedLeavesNothingBehind)
{
    Lives lives;
    auto make = [&] {
        try {
            confixcpp::ItemHandle handle = confixcpp::makeItemHandle<TestItem>("Slot2", &lives);
            EXPECT_EQ(handle->GetName(), "Slot2");
        } catch (const std::bad_alloc&) {
        }
    };
    // Wherever the allocation fails, make swallows the bad_alloc, and the item must be either
    // never made or already destroyed. A run that succeeds also ends at zero, since its handle is
    // local to make.
    qvtest::forEachAllocationFailure(make, [&](bool) { EXPECT_EQ(lives.live(), 0); });
}

TEST(ItemHandleTest, ReferencesTakenAndDroppedOnManyThreadsKeepTheCountExact)
{
    Lives lives;
    confixcpp::ItemHandle shared = confixcpp::makeItemHandle<TestItem>("Slot2", &lives);
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&shared] {
            for (int round = 0; round < kRounds; ++round) {
                confixcpp::ItemHandle copy = shared;
                EXPECT_EQ(copy->GetName(), "Slot2");
            }
        });
    }
    qvtest::joinWithin(threads, "the threads copying the handle");
    EXPECT_EQ(shared.helper()->AddRef(), 2u) << "only the test's reference is left";
    EXPECT_EQ(shared.helper()->Release(), 1u);
    shared.reset();
    EXPECT_EQ(lives.live(), 0);
}

TEST(ItemHandleTest, TheLastReferenceMayBeDroppedOnAnyThread)
{
    Lives lives;
    for (int round = 0; round < 200; ++round) {
        confixcpp::ItemHandle handle = confixcpp::makeItemHandle<TestItem>("Slot2", &lives);
        std::thread a([copy = handle]() mutable { copy.reset(); });
        std::thread b([copy = handle]() mutable { copy.reset(); });
        handle.reset();
        qvtest::finishesWithin(
            [&] {
                a.join();
                b.join();
            },
            "the Releases on two other threads");
    }
    EXPECT_EQ(lives.live(), 0);
}

} // namespace
} // namespace itemtest
