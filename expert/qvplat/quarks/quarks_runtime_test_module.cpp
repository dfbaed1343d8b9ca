// A library for the tests of a library's C++ runtime. The build defines QV_QUARKS_TEST_EXPORT as
// this platform's way of exporting a symbol.
#include "quarks_runtime_test_module.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

std::recursive_mutex s_recursive;

void lockTwice()
{
    s_recursive.lock();
    s_recursive.lock();
}

void unlockOnce()
{
    s_recursive.unlock();
}

int tryLock()
{
    if (!s_recursive.try_lock()) return 0;
    s_recursive.unlock();
    return 1;
}

std::mutex s_noticeLock;
std::condition_variable s_noticed;
bool s_notice = false;

int waitForNotice(int milliseconds)
{
    std::unique_lock<std::mutex> hold(s_noticeLock);
    if (!s_noticed.wait_for(hold, std::chrono::milliseconds(milliseconds), [] { return s_notice; }))
        return 0;
    s_notice = false;
    return 1;
}

void notice()
{
    {
        const std::lock_guard<std::mutex> hold(s_noticeLock);
        s_notice = true;
    }
    s_noticed.notify_all();
}

std::once_flag s_once;
std::atomic<int> s_onceRuns{0};

int callOnceThatFailsFirst()
{
    try {
        std::call_once(s_once, [] {
            if (++s_onceRuns == 1) throw std::runtime_error("the first run fails");
        });
    } catch (const std::runtime_error&) {
    }
    return s_onceRuns;
}

std::atomic<int> s_initialisations{0};

int slowStatic()
{
    static const int value = [] {
        ++s_initialisations;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return 7;
    }();
    return value;
}

int slowStaticInitialisations()
{
    return s_initialisations;
}

std::atomic<int> s_destroyed{0};

struct tCountedValue {
    ~tCountedValue()
    {
        if (kept) ++s_destroyed;
    }
    bool kept = false;
};
thread_local tCountedValue t_value;

void keepThreadValue()
{
    t_value.kept = true;
}

int threadValuesDestroyed()
{
    return s_destroyed;
}

} // namespace

extern "C" QV_QUARKS_TEST_EXPORT int quarksRuntimeModuleEntries(tRuntimeModule* entries)
{
    if (entries == nullptr) return 0;
    *entries = tRuntimeModule{lockTwice,       unlockOnce,
                              tryLock,         waitForNotice,
                              notice,          callOnceThatFailsFirst,
                              slowStatic,      slowStaticInitialisations,
                              keepThreadValue, threadValuesDestroyed};
    return 1;
}
