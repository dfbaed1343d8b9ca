/*
 * Checks the figures of processResources by reading one, taking a known amount of that resource
 * and reading again. Threads and descriptors must rise by exactly one and fall back, so nothing
 * else in the process may start or open any meanwhile. Memory is held only to a lower bound.
 */
#include "qvplat/quarks/process_resources.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;

namespace {

// A thread is started and ended first: ThreadSanitizer, for one, starts a thread of its own with
// the process's second one.
TEST(ProcessResourcesTest, AThreadThatRunsIsCountedAndAThreadThatEndedIsNot)
{
    std::thread([] {}).join();
    const std::size_t before = quarks::processResources().threads;
    ASSERT_GT(before, 0u);
    std::promise<void> stop;
    // Blocked on the future until set_value, the thread cannot end before it has been counted.
    std::thread running([done = stop.get_future()]() mutable { done.wait(); });
    EXPECT_EQ(quarks::processResources().threads, before + 1);
    stop.set_value();
    running.join();
    EXPECT_EQ(quarks::processResources().threads, before);
}

TEST(ProcessResourcesTest, AnOpenFileIsOneMoreDescriptorUntilItIsClosed)
{
    const char* const name = "process_resources_test.tmp";
    const std::size_t before = quarks::processResources().descriptors;
    ASSERT_GT(before, 0u);
    std::FILE* const file = std::fopen(name, "w");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(quarks::processResources().descriptors, before + 1);
    std::fclose(file);
    std::remove(name);
    EXPECT_EQ(quarks::processResources().descriptors, before);
}

// The count takes every free key for a moment and gives them all back.
TEST(ProcessResourcesTest, CountingTheFreeThreadKeysLeavesThemFree)
{
    const std::size_t first = quarks::processResources().freeThreadKeys;
    EXPECT_GT(first, 0u);
    EXPECT_EQ(quarks::processResources().freeThreadKeys, first);
}

TEST(ProcessResourcesTest, MemoryWrittenIsResident)
{
    constexpr std::size_t kBytes = 32 << 20;
    const std::size_t before = quarks::processResources().residentBytes;
    ASSERT_GT(before, 0u);
    const std::unique_ptr<char[]> block(new char[kBytes]);
    // Fresh pages generally become resident only when written, so allocating alone would not raise
    // the figure.
    std::memset(block.get(), 0x5A, kBytes);
    // Half is slack for other pages leaving memory meanwhile: of 32 MiB written, 16 must show.
    EXPECT_GE(quarks::processResources().residentBytes, before + kBytes / 2);
    // Reading the block after the measurement gives the writes a use.
    EXPECT_EQ(block[kBytes - 1], 0x5A);
}

} // namespace
