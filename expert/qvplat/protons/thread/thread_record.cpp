#include "qvplat/protons/thread/thread_record.h"

#include "qvplat/protons/thread/thread_owner.h"
#include "qvplat/protons/thread/thread_start_hook.h"
#include "status/platform_codes.h"

namespace nQvKylConfixExpert_15_0::nQVPLAT000 {

namespace {

// The new thread's first step: it takes on the owner it was started for, then runs its entry.
// The record's entry, context and owner were written before the thread was made.
void runForOwner(void* raw) noexcept
{
    const tThreadRecord& record = *static_cast<const tThreadRecord*>(raw);
    const tThreadEntry entry = record.entry;
    void* const context = record.context;
    takeThreadOwner(record.owner);
    entry(context);
}

} // namespace

void startThread(tThreadEntry entry, void* context, tThreadRecord& record, const char* name,
                 qverr::tPlatStatus& status) noexcept
{
    if (status.isError()) return;
    record.started = false;
    record.running = false;
    record.context = context;
    record.entry = entry;
    record.owner = ownerOfThreadsStartedHere();

    uint32_t threadId = 0;
    quarks::tThreadHandle handle = threadStartStepRefused(tThreadStartStep::create)
                                       ? nullptr
                                       : quarks::createThread(&runForOwner, &record, threadId);
    if (handle == nullptr) {
        QVPLAT_SET(status, qverr::kPlatErrSystemCall);
        return;
    }
    record.threadId = threadId;
    record.handle = handle;
    record.started = true;

    if (threadStartStepRefused(tThreadStartStep::setPriority) ||
        (quarks::threadPriority(handle) != quarks::kThreadPriorityNormal &&
         !quarks::setThreadPriority(handle, quarks::kThreadPriorityNormal)))
        QVPLAT_SET(status, qverr::kPlatErrSystemCall);

    quarks::setThreadName(handle, threadId, name);

    // The thread runs from here on whatever the status says, so it counts as running until its
    // owner has waited for it, and a controller refuses to start a second one over it.
    record.running = true;
}

void joinThread(tThreadRecord& record) noexcept
{
    if (!record.started) return;
    quarks::waitForThread(record.handle);
    record.running = false;
}

void closeThread(tThreadRecord& record) noexcept
{
    if (record.started) quarks::closeThreadHandle(record.handle);
    record.handle = nullptr;
    record.threadId = 0;
    record.started = false;
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000
