// Helpers of the thread tests: a count that threads raise and a test waits on, the check of a
// thread's name as the platform reports it, and a thread start that fails on purpose.
#pragma once

#include "qvplat/protons/thread/thread_start_hook.h"
#include "qvplat/quarks/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

namespace threadtest {

// Long enough never to run out on a working system, short enough that a fault fails the test
// instead of hanging the run.
constexpr std::chrono::seconds kDeadline{60};

class WaitableCount {
public:
    // Notifies under the lock, so that a waiter may destroy the count as soon as it sees the value.
    void add()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        ++m_value;
        m_changed.notify_all();
    }

    // Waits until the count has reached value; false when the deadline passed first.
    bool waitFor(int value)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        return m_changed.wait_for(hold, kDeadline, [&] { return m_value >= value; });
    }

    int value()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_value;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_value = 0;
};

// The calling thread's name, or nothing when the platform cannot tell.
inline std::optional<std::string> currentThreadName()
{
    char name[64] = {};
    if (!nQvKylConfixExpert_15_0::nQVPLAT000::quarks::currentThreadName(name, sizeof name))
        return std::nullopt;
    return std::string(name);
}

// Whether a reported name is the given one, whole or cut to the 15 characters POSIX keeps.
inline bool isPlatformName(const std::string& reported, const std::string& name)
{
    return reported == name || (name.size() > 15 && reported == name.substr(0, 15));
}

// A thread's name as it reported it is the given one. Every platform built for can report names,
// so a name that could not be read fails too.
inline void expectThreadName(const std::optional<std::string>& reported, const std::string& name)
{
    if (!reported) {
        ADD_FAILURE() << "the thread's name could not be read, expected " << name;
        return;
    }
    EXPECT_TRUE(isPlatformName(*reported, name)) << *reported << ", expected " << name;
}

// While it lives, every thread start refuses the given step: no thread is made, or the new
// thread's priority cannot be set.
class ScopedThreadStartRefusal {
public:
    using tThreadStartStep = nQvKylConfixExpert_15_0::nQVPLAT000::tThreadStartStep;

    explicit ScopedThreadStartRefusal(tThreadStartStep step) noexcept : m_step(step)
    {
        nQvKylConfixExpert_15_0::nQVPLAT000::setThreadStartHook(&refuse, this);
    }
    ~ScopedThreadStartRefusal()
    {
        nQvKylConfixExpert_15_0::nQVPLAT000::setThreadStartHook(nullptr, nullptr);
    }
    ScopedThreadStartRefusal(const ScopedThreadStartRefusal&) = delete;
    ScopedThreadStartRefusal& operator=(const ScopedThreadStartRefusal&) = delete;

    // How many starts were refused so far.
    int refusals() const noexcept { return m_refusals; }

private:
    static bool refuse(tThreadStartStep step, void* context) noexcept
    {
        auto& self = *static_cast<ScopedThreadStartRefusal*>(context);
        if (step != self.m_step) return false;
        ++self.m_refusals;
        return true;
    }

    const tThreadStartStep m_step;
    std::atomic<int> m_refusals{0};
};

} // namespace threadtest
