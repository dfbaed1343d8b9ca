/*
 * Checks tasks and handles on the test's own thread, without a queue. The tasks report into
 * counters or a shared vector declared outside them, so a result can still be read once the task
 * is destroyed. From exceptions the tests go on to what a clone keeps, then to empty and moved
 * handles.
 */
#include "confixcpp/cache/task.h"

#include "cache_test_support.h"
#include "confixcpp/cache/functor_task.h"
#include "confixcpp/cache/null_task.h"
#include "confixcpp/cache/task_handle.h"
#include "confixcpp/exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace cachetest {
namespace {

// Execute is noexcept, so an exception that got past its handler would end the whole test program.
// The long and the int are there because a handler for std::exception alone would let them
// through.
TEST(TaskTest, ExecuteSwallowsWhateverRunThrows)
{
    struct Case {
        const char* what;
        std::function<void()> raise;
    };
    const Case cases[] = {
        {"HResultException", [] { CONFIXCPP_THROW(confixcpp::FailException); }},
        {"std::exception", [] { throw std::runtime_error("broken"); }},
        {"long", [] { throw static_cast<long>(E_OUTOFMEMORY); }},
        {"int", [] { throw 7; }},
    };
    for (const Case& c : cases) {
        TaskCounts counts;
        CountingTask task(counts, c.raise);
        task.Execute();
        EXPECT_EQ(counts.runs.value(), 0) << c.what << ": Run left at the throw";
    }
}

TEST(TaskTest, FunctorTaskCallsItsFunctionAndItsCloneHoldsACopy)
{
    // The function object counts calls through a shared counter and records its own copy's text.
    struct Record {
        std::shared_ptr<std::vector<std::string>> calls;
        std::string text;
        void operator()() const { calls->push_back(text); }
    };
    auto calls = std::make_shared<std::vector<std::string>>();
    std::unique_ptr<confixcpp::Task> original =
        confixcpp::makeFunctorTask(Record{calls, "original"});
    std::unique_ptr<confixcpp::Task> copy = original->Clone();
    // The original goes before the copy runs, so the copy has to work from a Record of its own.
    original.reset();
    ASSERT_NE(dynamic_cast<confixcpp::FunctorTask<Record>*>(copy.get()), nullptr);
    copy->Run();
    copy->Execute();
    // One entry comes from Run and one from Execute.
    EXPECT_EQ(*calls, (std::vector<std::string>{"original", "original"}));
    copy.reset();
    // The test's own pointer is the one share left; the Record in each task held another.
    EXPECT_EQ(calls.use_count(), 1) << "destroying the task destroys its function object";
}

TEST(TaskTest, AnEmptyHandleBehavesAsTheNullTask)
{
    confixcpp::TaskHandle empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_NE(dynamic_cast<confixcpp::NullTask*>(&empty.task()), nullptr);
    empty.task().Execute();
    std::unique_ptr<confixcpp::Task> copy = empty.task().Clone();
    EXPECT_NE(dynamic_cast<confixcpp::NullTask*>(copy.get()), nullptr);
}

TEST(TaskTest, AHandleOwnsItsTaskAndMovingPassesItOn)
{
    TaskCounts counts;
    {
        confixcpp::TaskHandle first = countingTask(counts);
        confixcpp::TaskHandle second = std::move(first);
        EXPECT_TRUE(first.empty());
        EXPECT_FALSE(second.empty());
        // Moving passes the pointer on and clones nothing, so one task exists, not two.
        EXPECT_EQ(counts.live(), 1);
        second.task().Execute();
        EXPECT_EQ(counts.runs.value(), 1);
    }
    EXPECT_EQ(counts.live(), 0);
}

} // namespace
} // namespace cachetest
