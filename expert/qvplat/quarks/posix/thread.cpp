#include "qvplat/quarks/thread.h"

#include "qvplat/quarks/utf8_prefix.h"

#include <pthread.h>
#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

namespace {

// What a thread handle stands for. A thread is joined once; later waits return at once, as they
// do on an ended thread elsewhere.
struct tThreadRecord {
    pthread_t thread{};
    std::mutex joinMutex;
    bool joined = false;
};

// Lives on the creating thread's stack until the new thread has taken what it needs and told
// its id (the kernel's thread id, the number debuggers and system tools show).
struct tThreadStart {
    tThreadRoutine routine;
    void* context;
    std::mutex mutex;
    std::condition_variable idKnown;
    uint32_t id = 0;
};

void* runThread(void* raw)
{
    auto& start = *static_cast<tThreadStart*>(raw);
    const tThreadRoutine routine = start.routine;
    void* const context = start.context;
    {
        // Notified under the mutex: the creator cannot return and free start before this
        // thread has let go of it.
        const std::lock_guard<std::mutex> hold(start.mutex);
        start.id = static_cast<uint32_t>(gettid());
        start.idKnown.notify_one();
    }
    routine(context);
    return nullptr;
}

// Linux keeps at most 15 bytes of a thread's name.
constexpr std::size_t kThreadNameCapacity = 16;

} // namespace

tThreadHandle createThread(tThreadRoutine routine, void* context, uint32_t& threadId) noexcept
{
    threadId = 0;
    if (routine == nullptr) return nullptr;
    std::unique_ptr<tThreadRecord> record(new (std::nothrow) tThreadRecord);
    if (record == nullptr) return nullptr;
    tThreadStart start{routine, context, {}, {}, 0};
    if (pthread_create(&record->thread, nullptr, runThread, &start) != 0) return nullptr;
    std::unique_lock<std::mutex> hold(start.mutex);
    start.idKnown.wait(hold, [&start] { return start.id != 0; });
    threadId = start.id;
    return record.release();
}

void waitForThread(tThreadHandle handle) noexcept
{
    if (handle == nullptr) return;
    auto& record = *static_cast<tThreadRecord*>(handle);
    const std::lock_guard<std::mutex> hold(record.joinMutex);
    if (record.joined) return;
    pthread_join(record.thread, nullptr);
    record.joined = true;
}

void closeThreadHandle(tThreadHandle handle) noexcept
{
    if (handle == nullptr) return;
    const std::unique_ptr<tThreadRecord> record(static_cast<tThreadRecord*>(handle));
    const std::lock_guard<std::mutex> hold(record->joinMutex);
    // A thread nobody waited for cleans up after itself when it ends.
    if (!record->joined) pthread_detach(record->thread);
}

// Threads here all run at the one priority the system gives them, which is the normal one.
int threadPriority(tThreadHandle handle) noexcept
{
    return handle == nullptr ? kThreadPriorityError : kThreadPriorityNormal;
}

bool setThreadPriority(tThreadHandle handle, int) noexcept
{
    return handle != nullptr;
}

void setThreadName(tThreadHandle handle, uint32_t, const char* name) noexcept
{
    if (handle == nullptr || name == nullptr) return;
    char kept[kThreadNameCapacity];
    copyUtf8Prefix(name, kept, sizeof kept);
    pthread_setname_np(static_cast<tThreadRecord*>(handle)->thread, kept);
}

bool currentThreadName(char* buffer, std::size_t size) noexcept
{
    if (buffer == nullptr || size == 0) return false;
    char name[kThreadNameCapacity];
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) return false;
    copyUtf8Prefix(name, buffer, size);
    return true;
}

uint32_t currentThreadId() noexcept
{
    return static_cast<uint32_t>(gettid());
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
