// What the C++ runtime of every DLL this project builds needs from the system, owned by that DLL
// so that unloading it gives everything back: mutexes, condition variables, once-only
// initialisation, thread-specific keys and the clocks, under the POSIX names that libstdc++ and
// libgcc of the posix thread model call, and the release of the runtime's own memory at unload.
// Each DLL links its own copy ahead of the toolchain's thread library, so that the latter is
// never linked into a DLL (cmake/ModuleRuntime.cmake; programs keep it, they are never unloaded).
// A DLL that calls a thread function not defined here (pthread_create, say: a DLL's threads come
// from the platform layer) fails to link with "multiple definition" of these functions instead of
// bringing the toolchain's library back.
//
// Why: a DLL whose runtime is linked statically carries its own copy of the toolchain's thread
// library (winpthreads), and that copy cannot be unloaded cleanly. The first time a thread it did
// not create (the host's thread that calls the export) reaches it - a thread_local variable, the
// exception machinery's per-thread record, a function-local static, a condition variable wait -
// it allocates the copy's TLS index and gives that thread a record holding a duplicate of the
// thread's handle and an event; the first key (the one behind thread_local) creates a lock whose
// condition variable holds two semaphores. The thread's record goes only when that thread ends
// while the DLL is still loaded, and at DLL_PROCESS_DETACH the copy frees nothing: every load and
// unload left one TLS index and four handles behind (thread, event, two semaphores), so that a
// few hundred Initialize/Shutdown rounds, which load and free the driver libraries, used up the
// process's TLS indexes and it aborted. The C++ runtime's emergency pool for exceptions (about
// 75 KB, allocated when the DLL starts) was never freed either.
//
// What this does instead: nothing here allocates for a mutex, a condition variable or a once
// flag. A plain mutex is a slim reader/writer lock kept in the mutex's own word, a condition
// variable a system condition variable kept in its own word, a recursive mutex an owner and a
// depth in its word (its rare waits, and those for a once flag that another thread runs, use one
// lock and condition variable of this module). Thread-specific values hang off one TLS index of
// this module, allocated on first use: a thread's values are destroyed when it ends (a TLS
// callback), and when the DLL is unloaded the values of every thread still running (the host's)
// are destroyed, their memory and the index freed, and the emergency pool freed, as the last step
// of the DLL's atexit list, after its static destructors. When the process ends instead, nothing
// is done: its other threads are gone already, may have held these locks, and the system takes
// everything back.
#include <windows.h>

#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

// pthread.h wraps nanosleep in a macro that calls pthread_testcancel first.
#undef nanosleep

namespace __gnu_cxx {
// libstdc++ frees its emergency pool for exceptions here; it has no header.
void __freeres() noexcept;
} // namespace __gnu_cxx

namespace {

// ---------------------------------------------------------------------------------------------
// The module's own lock, for the waits that are rare (a recursive mutex or a once flag another
// thread holds) and for the table of keys and the list of threads that hold values.

SRWLOCK g_lock = SRWLOCK_INIT;
CONDITION_VARIABLE g_changed = CONDITION_VARIABLE_INIT;

class tModuleLock {
public:
    tModuleLock() noexcept { AcquireSRWLockExclusive(&g_lock); }
    ~tModuleLock() { ReleaseSRWLockExclusive(&g_lock); }
    tModuleLock(const tModuleLock&) = delete;
    tModuleLock& operator=(const tModuleLock&) = delete;
};

// Wakes every waiter of the module's lock, after a recursive mutex was freed or a once flag
// changed. Passing through the lock first means a waiter that has seen the old state under it is
// asleep by now, so the wake cannot pass it by.
void announceChange() noexcept
{
    AcquireSRWLockExclusive(&g_lock);
    ReleaseSRWLockExclusive(&g_lock);
    WakeAllConditionVariable(&g_changed);
}

// Keeps the calling thread's last error across a call that may change it: a thread-specific
// value is read from anywhere, also between a failed system call and its GetLastError.
class tLastErrorKept {
public:
    tLastErrorKept() noexcept : m_error(GetLastError()) {}
    ~tLastErrorKept() { SetLastError(m_error); }
    tLastErrorKept(const tLastErrorKept&) = delete;
    tLastErrorKept& operator=(const tLastErrorKept&) = delete;

private:
    DWORD m_error;
};

// ---------------------------------------------------------------------------------------------
// Mutexes. The word of a mutex that nobody has used yet holds one of the static initialisers
// (-1 plain, -2 error-checking, taken as plain, -3 recursive). A plain mutex turns its word into
// a slim reader/writer lock (0 when free; a user-mode address and flags otherwise, so never
// negative). A recursive mutex keeps the top bit set, its depth in bits 32 to 61 and its owner's
// thread id in bits 0 to 31: always below -3.

static_assert(sizeof(pthread_mutex_t) == sizeof(SRWLOCK));
static_assert(sizeof(pthread_cond_t) == sizeof(CONDITION_VARIABLE));

constexpr intptr_t kStaticPlain = PTHREAD_MUTEX_INITIALIZER;
constexpr intptr_t kStaticErrorCheck = PTHREAD_ERRORCHECK_MUTEX_INITIALIZER;
constexpr intptr_t kStaticRecursive = PTHREAD_RECURSIVE_MUTEX_INITIALIZER;
static_assert(kStaticPlain == -1 && kStaticErrorCheck == -2 && kStaticRecursive == -3);

constexpr intptr_t kRecursiveFree = INTPTR_MIN;
constexpr intptr_t kDepthOne = intptr_t(1) << 32;
constexpr uintptr_t kOwnerBits = 0xFFFFFFFFu;
constexpr uintptr_t kDepthMax = (uintptr_t(1) << 30) - 1;

enum class tMutexKind { plain, recursive };

uintptr_t ownerOf(intptr_t word) noexcept
{
    return static_cast<uintptr_t>(word) & kOwnerBits;
}

uintptr_t depthOf(intptr_t word) noexcept
{
    return (static_cast<uintptr_t>(word) >> 32) & kDepthMax;
}

uintptr_t callingThread() noexcept
{
    return GetCurrentThreadId();
}

// The mutex's kind, turning a static initialiser into a free mutex of its kind first.
tMutexKind settle(pthread_mutex_t* mutex) noexcept
{
    std::atomic_ref<intptr_t> word(*mutex);
    intptr_t seen = word.load(std::memory_order_acquire);
    if (seen == kStaticPlain || seen == kStaticErrorCheck) {
        word.compare_exchange_strong(seen, 0, std::memory_order_acq_rel);
        return tMutexKind::plain;
    }
    if (seen == kStaticRecursive) {
        word.compare_exchange_strong(seen, kRecursiveFree, std::memory_order_acq_rel);
        return tMutexKind::recursive;
    }
    return seen < kStaticRecursive ? tMutexKind::recursive : tMutexKind::plain;
}

SRWLOCK* slimLockOf(pthread_mutex_t* mutex) noexcept
{
    return reinterpret_cast<SRWLOCK*>(mutex);
}

int lockRecursive(pthread_mutex_t* mutex, bool wait) noexcept
{
    std::atomic_ref<intptr_t> word(*mutex);
    const uintptr_t self = callingThread();
    for (;;) {
        intptr_t seen = word.load(std::memory_order_acquire);
        if (ownerOf(seen) == self) {
            if (depthOf(seen) == kDepthMax) return EAGAIN;
            word.store(seen + kDepthOne, std::memory_order_relaxed); // only the owner writes it
            return 0;
        }
        if (ownerOf(seen) == 0) {
            const intptr_t owned = kRecursiveFree | kDepthOne | static_cast<intptr_t>(self);
            if (word.compare_exchange_weak(seen, owned, std::memory_order_acquire)) return 0;
            continue;
        }
        if (!wait) return EBUSY;
        const tModuleLock hold;
        while (ownerOf(word.load(std::memory_order_acquire)) != 0)
            SleepConditionVariableSRW(&g_changed, &g_lock, INFINITE, 0);
    }
}

int unlockRecursive(pthread_mutex_t* mutex) noexcept
{
    std::atomic_ref<intptr_t> word(*mutex);
    const intptr_t seen = word.load(std::memory_order_relaxed);
    if (ownerOf(seen) != callingThread()) return EPERM;
    if (depthOf(seen) > 1) {
        word.store(seen - kDepthOne, std::memory_order_relaxed);
        return 0;
    }
    word.store(kRecursiveFree, std::memory_order_release);
    announceChange();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Condition variables: a system condition variable in the word, made from the static initialiser
// (-1) on first use. A wait with a plain mutex sleeps on the mutex's own slim lock. A wait with a
// recursive mutex (the runtime's guard of function-local statics does that) frees the mutex and
// sleeps under the module's lock; while such a waiter exists, a signal passes through the
// module's lock first, so that it cannot fall between the waiter freeing the mutex and sleeping.

constexpr intptr_t kStaticCondition = PTHREAD_COND_INITIALIZER;
std::atomic<long> g_recursiveWaiters{0};

CONDITION_VARIABLE* settledCondition(pthread_cond_t* condition) noexcept
{
    std::atomic_ref<intptr_t> word(*condition);
    intptr_t seen = kStaticCondition;
    word.compare_exchange_strong(seen, 0, std::memory_order_acq_rel);
    return reinterpret_cast<CONDITION_VARIABLE*>(condition);
}

int waitResult(BOOL woken) noexcept
{
    if (woken != FALSE) return 0;
    return GetLastError() == ERROR_TIMEOUT ? ETIMEDOUT : EINVAL;
}

int waitRecursive(CONDITION_VARIABLE* condition, pthread_mutex_t* mutex, DWORD milliseconds)
{
    std::atomic_ref<intptr_t> word(*mutex);
    const intptr_t held = word.load(std::memory_order_relaxed);
    if (ownerOf(held) != callingThread()) return EPERM;
    int result = 0;
    {
        const tModuleLock hold;
        g_recursiveWaiters.fetch_add(1, std::memory_order_relaxed);
        word.store(kRecursiveFree, std::memory_order_release);
        WakeAllConditionVariable(&g_changed); // those waiting for the mutex
        result = waitResult(SleepConditionVariableSRW(condition, &g_lock, milliseconds, 0));
        g_recursiveWaiters.fetch_sub(1, std::memory_order_relaxed);
    }
    lockRecursive(mutex, true);
    word.store(held, std::memory_order_relaxed); // the depth it had
    return result;
}

int waitOn(pthread_cond_t* condition, pthread_mutex_t* mutex, DWORD milliseconds) noexcept
{
    if (condition == nullptr || mutex == nullptr) return EINVAL;
    const tLastErrorKept keep;
    CONDITION_VARIABLE* const variable = settledCondition(condition);
    if (settle(mutex) == tMutexKind::recursive) return waitRecursive(variable, mutex, milliseconds);
    return waitResult(SleepConditionVariableSRW(variable, slimLockOf(mutex), milliseconds, 0));
}

void beforeWaking() noexcept
{
    if (g_recursiveWaiters.load(std::memory_order_acquire) == 0) return;
    AcquireSRWLockExclusive(&g_lock);
    ReleaseSRWLockExclusive(&g_lock);
}

// ---------------------------------------------------------------------------------------------
// Time.

constexpr int64_t kNanosecondsPerSecond = 1000000000;
// 100-ns ticks from 1601-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochTicks = 116444736000000000;

int64_t ticksOf(const FILETIME& time) noexcept
{
    return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) |
                                time.dwLowDateTime);
}

void fromTicks(int64_t ticks, timespec& out) noexcept
{
    out.tv_sec = static_cast<time_t>(ticks / 10000000);
    out.tv_nsec = static_cast<long>(ticks % 10000000 * 100);
}

int64_t realTimeNanoseconds() noexcept
{
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    return (ticksOf(now) - kUnixEpochTicks) * 100;
}

// Milliseconds until an absolute time on the real-time clock, rounded up so that a wait never
// ends early, and short of INFINITE.
DWORD millisecondsUntil(const timespec& deadline) noexcept
{
    const int64_t wanted =
        static_cast<int64_t>(deadline.tv_sec) * kNanosecondsPerSecond + deadline.tv_nsec;
    const int64_t left = wanted - realTimeNanoseconds();
    if (left <= 0) return 0;
    const int64_t milliseconds = (left + 999999) / 1000000;
    return milliseconds >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(milliseconds);
}

bool validTime(const timespec* time) noexcept
{
    return time != nullptr && time->tv_sec >= 0 && time->tv_nsec >= 0 &&
           time->tv_nsec < kNanosecondsPerSecond;
}

// ---------------------------------------------------------------------------------------------
// Thread-specific keys. Each thread that stores a value gets one block of values, reached through
// this module's TLS index and listed so that unloading can free the blocks of threads that are
// still running.

constexpr unsigned kKeyCount = 64;
// How often the destructors are run again over values that destructors stored.
constexpr int kDestructorRounds = 4;

struct tKeySlot {
    bool used;
    void (*destructor)(void*);
};

struct tThreadValues {
    void* values[kKeyCount];
    tThreadValues* prev;
    tThreadValues* next;
};

tKeySlot g_keys[kKeyCount];           // under g_lock
tThreadValues* g_valueList = nullptr; // under g_lock
std::atomic<DWORD> g_tlsIndex{TLS_OUT_OF_INDEXES};
std::atomic<bool> g_processEnding{false};

DWORD tlsIndex() noexcept
{
    return g_tlsIndex.load(std::memory_order_acquire);
}

DWORD tlsIndexMadeIfNeeded() noexcept
{
    const DWORD index = tlsIndex();
    if (index != TLS_OUT_OF_INDEXES) return index;
    const tModuleLock hold;
    if (g_tlsIndex.load(std::memory_order_relaxed) == TLS_OUT_OF_INDEXES)
        g_tlsIndex.store(TlsAlloc(), std::memory_order_release);
    return g_tlsIndex.load(std::memory_order_relaxed);
}

tThreadValues* callingThreadValues() noexcept
{
    const DWORD index = tlsIndex();
    return index == TLS_OUT_OF_INDEXES ? nullptr : static_cast<tThreadValues*>(TlsGetValue(index));
}

void unlink(tThreadValues* values) noexcept
{
    if (values->prev != nullptr) values->prev->next = values->next;
    if (values->next != nullptr) values->next->prev = values->prev;
    if (g_valueList == values) g_valueList = values->next;
    values->prev = values->next = nullptr;
}

// One round over a thread's values: each value that has a destructor is taken out and destroyed.
// Answers whether a destructor ran.
bool destroyValuesOnce(tThreadValues* values)
{
    bool ran = false;
    for (unsigned key = 0; key < kKeyCount; ++key) {
        void* value = nullptr;
        void (*destructor)(void*) = nullptr;
        {
            const tModuleLock hold;
            value = values->values[key];
            values->values[key] = nullptr;
            if (g_keys[key].used) destructor = g_keys[key].destructor;
        }
        if (value != nullptr && destructor != nullptr) {
            destructor(value);
            ran = true;
        }
    }
    return ran;
}

void destroyValues(tThreadValues* values)
{
    for (int round = 0; round < kDestructorRounds && destroyValuesOnce(values); ++round) {
    }
}

// A thread ends: its values are destroyed and their block freed.
void NTAPI onThreadEvent(PVOID, DWORD reason, PVOID reserved)
{
    if (reason == DLL_PROCESS_DETACH && reserved != nullptr)
        g_processEnding.store(true, std::memory_order_relaxed);
    if (reason != DLL_THREAD_DETACH) return;
    tThreadValues* const values = callingThreadValues();
    if (values == nullptr) return;
    destroyValues(values);
    {
        const tModuleLock hold;
        unlink(values);
    }
    TlsSetValue(tlsIndex(), nullptr);
    HeapFree(GetProcessHeap(), 0, values);
}

bool processEnding() noexcept
{
    if (g_processEnding.load(std::memory_order_relaxed)) return true;
    using tShutdownQuery = BOOLEAN(WINAPI*)();
    const HMODULE system = GetModuleHandleW(L"ntdll.dll");
    if (system == nullptr) return false;
    const auto query = reinterpret_cast<tShutdownQuery>(
        reinterpret_cast<void*>(GetProcAddress(system, "RtlDllShutdownInProgress")));
    return query != nullptr && query() != FALSE;
}

// Every thread's values are destroyed, the blocks freed and the TLS index freed (which clears its
// slot in every thread).
void releaseThreadValues()
{
    const DWORD index = tlsIndex();
    if (index == TLS_OUT_OF_INDEXES) return;
    for (int round = 0; round < kDestructorRounds; ++round) {
        bool ran = false;
        for (tThreadValues* values = nullptr;;) {
            {
                const tModuleLock hold;
                values = values == nullptr ? g_valueList : values->next;
            }
            if (values == nullptr) break;
            ran = destroyValuesOnce(values) || ran;
        }
        if (!ran) break;
    }
    tThreadValues* all = nullptr;
    {
        const tModuleLock hold;
        all = g_valueList;
        g_valueList = nullptr;
        g_tlsIndex.store(TLS_OUT_OF_INDEXES, std::memory_order_release);
    }
    while (all != nullptr) {
        tThreadValues* const next = all->next;
        HeapFree(GetProcessHeap(), 0, all);
        all = next;
    }
    TlsFree(index);
}

// The DLL is unloaded.
void releaseModuleRuntime()
{
    if (processEnding()) return;
    releaseThreadValues();
    __gnu_cxx::__freeres();
}

// Registered before any static object of this module is constructed, so that it runs after all
// of their destructors, last of the DLL's atexit list.
__attribute__((constructor(101))) void releaseModuleRuntimeLast()
{
    std::atexit(releaseModuleRuntime);
}

} // namespace

// Called for every thread that ends while the DLL is loaded, after the runtime's own callbacks
// (which run the destructors of thread_local objects).
extern "C" {
__attribute__((used, section(".CRT$XLY"))) PIMAGE_TLS_CALLBACK qvModuleThreadCallback =
    onThreadEvent;
}

extern "C" {

int pthread_mutex_init(pthread_mutex_t* mutex, const pthread_mutexattr_t* attributes)
{
    if (mutex == nullptr) return EINVAL;
    const bool recursive = attributes != nullptr &&
                           (*attributes & 3) == static_cast<unsigned>(PTHREAD_MUTEX_RECURSIVE);
    *mutex = recursive ? kRecursiveFree : 0;
    return 0;
}

int pthread_mutex_destroy(pthread_mutex_t* mutex)
{
    if (mutex == nullptr) return EINVAL;
    *mutex = kStaticPlain;
    return 0;
}

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    if (mutex == nullptr) return EINVAL;
    if (settle(mutex) == tMutexKind::recursive) return lockRecursive(mutex, true);
    AcquireSRWLockExclusive(slimLockOf(mutex));
    return 0;
}

int pthread_mutex_trylock(pthread_mutex_t* mutex)
{
    if (mutex == nullptr) return EINVAL;
    if (settle(mutex) == tMutexKind::recursive) return lockRecursive(mutex, false);
    return TryAcquireSRWLockExclusive(slimLockOf(mutex)) != FALSE ? 0 : EBUSY;
}

int pthread_mutex_unlock(pthread_mutex_t* mutex)
{
    if (mutex == nullptr) return EINVAL;
    if (settle(mutex) == tMutexKind::recursive) return unlockRecursive(mutex);
    ReleaseSRWLockExclusive(slimLockOf(mutex));
    return 0;
}

int pthread_cond_init(pthread_cond_t* condition, const pthread_condattr_t*)
{
    if (condition == nullptr) return EINVAL;
    *condition = 0;
    return 0;
}

int pthread_cond_destroy(pthread_cond_t* condition)
{
    if (condition == nullptr) return EINVAL;
    *condition = kStaticCondition;
    return 0;
}

int pthread_cond_signal(pthread_cond_t* condition)
{
    if (condition == nullptr) return EINVAL;
    beforeWaking();
    WakeConditionVariable(settledCondition(condition));
    return 0;
}

int pthread_cond_broadcast(pthread_cond_t* condition)
{
    if (condition == nullptr) return EINVAL;
    beforeWaking();
    WakeAllConditionVariable(settledCondition(condition));
    return 0;
}

int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    return waitOn(condition, mutex, INFINITE);
}

int pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex,
                           const struct timespec* deadline)
{
    if (!validTime(deadline)) return EINVAL;
    return waitOn(condition, mutex, millisecondsUntil(*deadline));
}

// 0 not run, 1 running, 2 done. A function that throws leaves the flag as it found it, so that
// the next caller runs it again.
int pthread_once(pthread_once_t* once, void (*function)(void))
{
    if (once == nullptr || function == nullptr) return EINVAL;
    constexpr long kNotRun = PTHREAD_ONCE_INIT, kRunning = 1, kDone = 2;
    std::atomic_ref<long> state(*once);
    for (;;) {
        long seen = state.load(std::memory_order_acquire);
        if (seen == kDone) return 0;
        if (seen == kNotRun &&
            state.compare_exchange_strong(seen, kRunning, std::memory_order_acq_rel)) {
            try {
                function();
            } catch (...) {
                state.store(kNotRun, std::memory_order_release);
                announceChange();
                throw;
            }
            state.store(kDone, std::memory_order_release);
            announceChange();
            return 0;
        }
        const tModuleLock hold;
        while (state.load(std::memory_order_acquire) == kRunning)
            SleepConditionVariableSRW(&g_changed, &g_lock, INFINITE, 0);
    }
}

int pthread_key_create(pthread_key_t* key, void (*destructor)(void*))
{
    if (key == nullptr) return EINVAL;
    const tModuleLock hold;
    for (unsigned slot = 0; slot < kKeyCount; ++slot) {
        if (g_keys[slot].used) continue;
        g_keys[slot] = tKeySlot{true, destructor};
        *key = slot;
        return 0;
    }
    return EAGAIN;
}

int pthread_key_delete(pthread_key_t key)
{
    if (key >= kKeyCount) return EINVAL;
    const tModuleLock hold;
    if (!g_keys[key].used) return EINVAL;
    g_keys[key] = tKeySlot{false, nullptr};
    for (tThreadValues* values = g_valueList; values != nullptr; values = values->next)
        values->values[key] = nullptr;
    return 0;
}

void* pthread_getspecific(pthread_key_t key)
{
    if (key >= kKeyCount) return nullptr;
    const tLastErrorKept keep;
    const tThreadValues* const values = callingThreadValues();
    return values == nullptr ? nullptr : values->values[key];
}

int pthread_setspecific(pthread_key_t key, const void* value)
{
    if (key >= kKeyCount) return EINVAL;
    const tLastErrorKept keep;
    const DWORD index = tlsIndexMadeIfNeeded();
    if (index == TLS_OUT_OF_INDEXES) return EAGAIN;
    auto* values = static_cast<tThreadValues*>(TlsGetValue(index));
    if (values == nullptr) {
        if (value == nullptr) return 0;
        values = static_cast<tThreadValues*>(
            HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(tThreadValues)));
        if (values == nullptr) return ENOMEM;
        {
            const tModuleLock hold;
            values->next = g_valueList;
            if (g_valueList != nullptr) g_valueList->prev = values;
            g_valueList = values;
        }
        TlsSetValue(index, values);
    }
    values->values[key] = const_cast<void*>(value);
    return 0;
}

// No thread of a DLL is ever cancelled.
void pthread_testcancel(void) {}

int sched_yield(void)
{
    SwitchToThread();
    return 0;
}

int clock_gettime(clockid_t clock, struct timespec* out)
{
    if (out == nullptr) {
        errno = EINVAL;
        return -1;
    }
    switch (clock) {
    case CLOCK_REALTIME: {
        const int64_t now = realTimeNanoseconds();
        out->tv_sec = static_cast<time_t>(now / kNanosecondsPerSecond);
        out->tv_nsec = static_cast<long>(now % kNanosecondsPerSecond);
        return 0;
    }
    case CLOCK_MONOTONIC: {
        LARGE_INTEGER frequency{}, counter{};
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&counter);
        out->tv_sec = static_cast<time_t>(counter.QuadPart / frequency.QuadPart);
        out->tv_nsec = static_cast<long>(counter.QuadPart % frequency.QuadPart *
                                         kNanosecondsPerSecond / frequency.QuadPart);
        return 0;
    }
    case CLOCK_PROCESS_CPUTIME_ID:
    case CLOCK_THREAD_CPUTIME_ID: {
        FILETIME created{}, ended{}, kernel{}, user{};
        const BOOL read =
            clock == CLOCK_PROCESS_CPUTIME_ID
                ? GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)
                : GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
        if (read == FALSE) break;
        fromTicks(ticksOf(kernel) + ticksOf(user), *out);
        return 0;
    }
    default:
        break;
    }
    errno = EINVAL;
    return -1;
}

int nanosleep(const struct timespec* request, struct timespec* remain)
{
    if (!validTime(request)) {
        errno = EINVAL;
        return -1;
    }
    const int64_t milliseconds = (static_cast<int64_t>(request->tv_sec) * kNanosecondsPerSecond +
                                  request->tv_nsec + 999999) /
                                 1000000;
    Sleep(milliseconds >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(milliseconds));
    if (remain != nullptr) *remain = timespec{};
    return 0;
}

} // extern "C"
