// A watchdog for a call that must return: a test that runs into a hang fails within a bounded
// time instead of holding up the whole run.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qvtest {

// Long enough never to run out on a working system, even a loaded one under a sanitizer or Wine.
constexpr std::chrono::seconds kWatchdogDeadline{60};

// Runs body on a thread of its own and waits for it at most deadline. A body still running then
// cannot be stopped, and whatever it holds cannot be freed, so the program reports the hang with
// the text that report() makes at that moment (what still runs, say) and ends at once with a
// failure.
template <typename Body, typename Report>
void finishesWithinOrReport(Body&& body, Report&& report,
                            std::chrono::milliseconds deadline = kWatchdogDeadline)
{
    std::packaged_task<void()> task(std::forward<Body>(body));
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    if (done.wait_for(deadline) != std::future_status::ready) {
        const std::string what = report();
        std::fprintf(stderr, "watchdog: %s did not return within %lld ms\n", what.c_str(),
                     static_cast<long long>(deadline.count()));
        std::fflush(stderr);
        std::_Exit(1);
    }
    runner.join();
    done.get();
}

// The same with a fixed name for what hung.
template <typename Body>
void finishesWithin(Body&& body, const char* what,
                    std::chrono::milliseconds deadline = kWatchdogDeadline)
{
    finishesWithinOrReport(
        std::forward<Body>(body), [what] { return std::string(what); }, deadline);
}

// Joins a thread that must end, under the watchdog.
inline void joinWithin(std::thread& thread, const char* what,
                       std::chrono::milliseconds deadline = kWatchdogDeadline)
{
    finishesWithin([&] { thread.join(); }, what, deadline);
}

// Joins every thread of a list, under one watchdog.
inline void joinWithin(std::vector<std::thread>& threads, const char* what,
                       std::chrono::milliseconds deadline = kWatchdogDeadline)
{
    finishesWithin(
        [&] {
            for (std::thread& thread : threads)
                thread.join();
        },
        what, deadline);
}

} // namespace qvtest
