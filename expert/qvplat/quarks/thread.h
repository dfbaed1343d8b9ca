// Operating-system threads: create, wait for, close, priority and name.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

using tThreadRoutine = void (*)(void* context);
using tThreadHandle = void*;

constexpr int kThreadPriorityNormal = 0;
constexpr int kThreadPriorityError = 0x7FFFFFFF; // what threadPriority answers for a bad handle

// Starts routine(context) on a new thread with the default stack size; the thread ends with code
// 0 when routine returns. Answers the handle (null on failure) and the thread's id.
tThreadHandle createThread(tThreadRoutine routine, void* context, uint32_t& threadId) noexcept;

// Waits without a time limit until the thread has ended.
void waitForThread(tThreadHandle handle) noexcept;

// Releases the handle; the thread itself is not affected.
void closeThreadHandle(tThreadHandle handle) noexcept;

int threadPriority(tThreadHandle handle) noexcept;
bool setThreadPriority(tThreadHandle handle, int priority) noexcept;

// Gives the thread a name that debuggers and system tools show. Platforms that limit the length
// keep the beginning of the name.
void setThreadName(tThreadHandle handle, uint32_t threadId, const char* name) noexcept;

// The calling thread's name as the platform reports it (empty when it has none), cut to fit the
// buffer without splitting a character; false when the platform cannot tell or size is 0.
bool currentThreadName(char* buffer, std::size_t size) noexcept;

uint32_t currentThreadId() noexcept;

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
