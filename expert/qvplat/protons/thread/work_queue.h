// A FIFO of work items served by a fixed pool of threads named "qvkylcfe::Worker". Posting and
// taking allocate nothing (the items are intrusive nodes); the lists are guarded by a lock the
// queue's owner provides. Destroying the queue runs every item still queued, then joins the
// threads. Failures are recorded in a platform status; nothing here throws.
#pragma once

#include "qvplat/protons/thread/fast_mutex.h"
#include "qvplat/protons/thread/list_link.h"
#include "qvplat/protons/thread/thread_record.h"
#include "qvplat/protons/thread/work_item.h"
#include "qvplat/quarks/auto_reset_event.h"
#include "status/plat_status.h"
#include "status/platform_codes.h"

#include <mutex>

namespace nQvKylConfixExpert_15_0::nQVPLAT000 {

template <typename tMutex, unsigned kThreadCount> class tWorkQueue {
    static_assert(kThreadCount > 0, "a work queue needs a thread to serve it");

public:
    static constexpr const char* kThreadName = "qvkylcfe::Worker";

    // Starts the threads. On a failure the threads that did start are stopped and joined, and the
    // queue is left not started; with status already holding an error no thread is started.
    tWorkQueue(tMutex& mutex, qverr::tPlatStatus& status) noexcept;
    ~tWorkQueue();
    tWorkQueue(const tWorkQueue&) = delete;
    tWorkQueue& operator=(const tWorkQueue&) = delete;

    bool isStarted() const noexcept { return m_mutex != nullptr; }

    // Appends item at the tail and wakes a thread. An item that is already queued stays where it
    // is. Answers false, queuing nothing, when the queue is not started.
    bool postItem(tWorkItem& item) noexcept;

private:
    struct tWorker : tListLink {
        tWorker() noexcept : joinItem(&joinWorker, this) {}

        tWorkQueue* queue = nullptr;
        tThreadRecord thread;
        // Queued by the worker as it leaves, so that another worker, or the destructor after the
        // last one, waits for its thread's end.
        tWorkItem joinItem;
        bool stop = false;
    };

    enum class tNextStep { runItem, waitForWork, leave, leaveLast };

    static void serve(void* context) noexcept;
    static tWorkItem* joinWorker(tWorkItem* item) noexcept;
    static void runChain(tWorkItem* item) noexcept;

    tNextStep takeNext(tWorker& worker, tWorkItem*& item, bool& itemsRemain) noexcept;
    tWorkItem* takeFirst() noexcept;
    void stopWorkers() noexcept;

    tMutex* m_mutex;
    const char* m_name;
    quarks::tAutoResetEvent m_workEvent;
    quarks::tAutoResetEvent m_allExitedEvent;
    tListLink m_items;
    tListLink m_workers;
    tWorker m_workerRecords[kThreadCount];
};

template <typename tMutex, unsigned kThreadCount>
tWorkQueue<tMutex, kThreadCount>::tWorkQueue(tMutex& mutex, qverr::tPlatStatus& status) noexcept
    : m_mutex(&mutex), m_name(kThreadName)
{
    if (!m_workEvent.valid() || !m_allExitedEvent.valid())
        QVPLAT_SET(status, qverr::kPlatErrSystemCall);

    for (tWorker& worker : m_workerRecords) {
        if (status.isError()) break;
        worker.queue = this;
        startThread(&serve, &worker, worker.thread, m_name, status);
        // A thread that exists joins the pool even when its start reported a failure afterwards,
        // so that stopping below reaches it and it never outlives the queue.
        if (worker.thread.started) {
            std::lock_guard<tMutex> hold(mutex);
            worker.appendTo(m_workers);
        }
    }

    if (status.isError()) {
        stopWorkers();
        m_mutex = nullptr;
    }
}

template <typename tMutex, unsigned kThreadCount> tWorkQueue<tMutex, kThreadCount>::~tWorkQueue()
{
    if (m_mutex != nullptr) stopWorkers();
}

template <typename tMutex, unsigned kThreadCount>
bool tWorkQueue<tMutex, kThreadCount>::postItem(tWorkItem& item) noexcept
{
    if (m_mutex == nullptr) return false;
    {
        std::lock_guard<tMutex> hold(*m_mutex);
        if (item.isLinked()) return true;
        item.appendTo(m_items);
    }
    m_workEvent.signal();
    return true;
}

template <typename tMutex, unsigned kThreadCount>
void tWorkQueue<tMutex, kThreadCount>::serve(void* context) noexcept
{
    tWorker& worker = *static_cast<tWorker*>(context);
    tWorkQueue& queue = *worker.queue;
    for (;;) {
        tWorkItem* item = nullptr;
        bool itemsRemain = false;
        switch (queue.takeNext(worker, item, itemsRemain)) {
        case tNextStep::runItem:
            // Pass the wake-up on, so that another worker takes the next item meanwhile.
            if (itemsRemain) queue.m_workEvent.signal();
            runChain(item);
            break;
        case tNextStep::waitForWork:
            queue.m_workEvent.wait(quarks::tAutoResetEvent::kInfinite);
            break;
        case tNextStep::leave:
            queue.m_workEvent.signal();
            return;
        case tNextStep::leaveLast:
            queue.m_workEvent.signal();
            queue.m_allExitedEvent.signal();
            return;
        }
    }
}

template <typename tMutex, unsigned kThreadCount>
typename tWorkQueue<tMutex, kThreadCount>::tNextStep
tWorkQueue<tMutex, kThreadCount>::takeNext(tWorker& worker, tWorkItem*& item,
                                           bool& itemsRemain) noexcept
{
    std::lock_guard<tMutex> hold(*m_mutex);
    if (!m_items.isEmpty()) {
        item = takeFirst();
        itemsRemain = !m_items.isEmpty();
        return tNextStep::runItem;
    }
    // The stop request counts only once the list is empty: everything queued runs first.
    if (!worker.stop) return tNextStep::waitForWork;
    worker.unlink();
    worker.joinItem.appendTo(m_items);
    return m_workers.isEmpty() ? tNextStep::leaveLast : tNextStep::leave;
}

template <typename tMutex, unsigned kThreadCount>
tWorkItem* tWorkQueue<tMutex, kThreadCount>::takeFirst() noexcept
{
    if (m_items.isEmpty()) return nullptr;
    tWorkItem* item = static_cast<tWorkItem*>(m_items.next);
    item->unlink();
    if (item->dequeueHook != nullptr) item->dequeueHook(item);
    return item;
}

template <typename tMutex, unsigned kThreadCount>
void tWorkQueue<tMutex, kThreadCount>::runChain(tWorkItem* item) noexcept
{
    // An item may destroy itself in run, so only the node it answers is used afterwards.
    while (item != nullptr)
        item = item->run(item);
}

template <typename tMutex, unsigned kThreadCount>
tWorkItem* tWorkQueue<tMutex, kThreadCount>::joinWorker(tWorkItem* item) noexcept
{
    tThreadRecord& thread = static_cast<tWorker*>(item->context)->thread;
    joinThread(thread);
    closeThread(thread);
    return nullptr;
}

template <typename tMutex, unsigned kThreadCount>
void tWorkQueue<tMutex, kThreadCount>::stopWorkers() noexcept
{
    {
        std::lock_guard<tMutex> hold(*m_mutex);
        // With no thread serving, nobody would ever signal that all have left.
        if (m_workers.isEmpty()) return;
        for (tListLink* link = m_workers.next; link != &m_workers; link = link->next)
            static_cast<tWorker*>(link)->stop = true;
    }
    m_workEvent.signal();
    m_allExitedEvent.wait(quarks::tAutoResetEvent::kInfinite);

    // Each leaving worker's join item was run by another worker; what is left is the join item of
    // the last one to leave.
    for (;;) {
        tWorkItem* item = nullptr;
        {
            std::lock_guard<tMutex> hold(*m_mutex);
            item = takeFirst();
        }
        if (item == nullptr) break;
        runChain(item);
    }
}

// The pool the system uses, compiled once in the library.
extern template class tWorkQueue<tFastMutex, 2>;

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000
