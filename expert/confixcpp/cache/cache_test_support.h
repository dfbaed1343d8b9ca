// What the tests of tasks, notification handlers and the item cache share: a host notification
// sink written against the public headers alone, a factory of test items, and recording stand-ins
// for a task queue and a notification handler.
#pragma once

#include "confixcpp/cache/item_factory.h"
#include "confixcpp/cache/notification_handler.h"
#include "confixcpp/cache/task.h"
#include "confixcpp/cache/task_handle.h"
#include "confixcpp/cache/task_queue.h"
#include "confixcpp/item/item_handle.h"
#include "confixcpp/item/item_test_support.h"
#include "qvplat/protons/thread/thread_test_support.h"

#include <failing_allocator.h>

#include <qvkylcfe/cxbase.h>
#include <qvkylcfe/cxenum.h>
#include <qvkylcfe/cxexpert.h>
#include <qvkylcfe/cxhostobjects.h>
#include <qvkylcfe/cxidentifiers.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace cachetest {

using threadtest::kDeadline;
using Wide = std::basic_string<OLECHAR>;

// Counts of the CountingTasks of one test, across all their copies.
struct TaskCounts {
    std::atomic<int> made{0};
    std::atomic<int> gone{0};
    std::atomic<int> clones{0};
    threadtest::WaitableCount runs;
    int live() const { return made - gone; }
};

// A task that counts its copies, its runs and its destruction, and runs a body of the test's.
class CountingTask final : public confixcpp::Task {
public:
    explicit CountingTask(TaskCounts& counts, std::function<void()> body = {})
        : m_counts(counts), m_body(std::move(body))
    {
        ++m_counts.made;
    }
    ~CountingTask() override { ++m_counts.gone; }

    std::unique_ptr<confixcpp::Task> Clone() const override
    {
        ++m_counts.clones;
        return std::make_unique<CountingTask>(m_counts, m_body);
    }
    void Run() override
    {
        if (m_body) m_body();
        m_counts.runs.add();
    }

private:
    TaskCounts& m_counts;
    std::function<void()> m_body;
};

inline confixcpp::TaskHandle countingTask(TaskCounts& counts, std::function<void()> body = {})
{
    return confixcpp::TaskHandle(std::make_unique<CountingTask>(counts, std::move(body)));
}

// Holds threads back until the test opens it.
class Gate {
public:
    void open()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    // False when the deadline passed first.
    bool waitOpen()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        return m_changed.wait_for(hold, kDeadline, [&] { return m_open; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
};

// An ASCII text as host text.
inline Wide wide(const std::string& text)
{
    return Wide(text.begin(), text.end());
}

// Every name an enumerator hands out from its position on, each BSTR freed after copying.
inline std::vector<Wide> readAll(IcxSysEnumStringList* names)
{
    std::vector<Wide> read;
    for (;;) {
        BSTR name = nullptr;
        uint32_t fetched = 0;
        const HRESULT result = names->Next(1, &name, &fetched);
        if (fetched == 1) {
            read.emplace_back(name, SysStringLen(name));
            SysFreeString(name);
        }
        if (result != S_OK) break;
    }
    return read;
}

struct Delivery {
    IcxSysExpert* source = nullptr;
    uint32_t kind = 0;
    std::vector<Wide> names;
};

// The host's sink. Its lifetime is the test's; the count only shows the references the expert's
// side holds. A hook, when set, runs inside Notify on the delivering thread.
class RecordingSink final : public IcxSysNotificationSink {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) noexcept override
    {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IcxSysNotificationSink) return E_NOINTERFACE;
        *out = static_cast<IcxSysNotificationSink*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() noexcept override { return ++m_references; }
    STDMETHODIMP_(ULONG) Release() noexcept override { return --m_references; }

    STDMETHODIMP Notify(IcxSysExpert* source, uint32_t kind,
                        IcxSysEnumStringList* names) noexcept override
    {
        // What the host allocates is not under test: a test that makes the expert's allocations
        // fail lets the sink's own succeed.
        const qvtest::ScopedAllocationPause hostAllocates;
        Delivery delivery{source, kind, names != nullptr ? readAll(names) : std::vector<Wide>{}};
        if (m_keepLists && names != nullptr) {
            names->AddRef();
            std::lock_guard<std::mutex> hold(m_lock);
            m_kept.push_back(names);
        }
        if (m_hook) m_hook();
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_deliveries.push_back(std::move(delivery));
            m_changed.notify_all();
        }
        return m_answer;
    }

    ~RecordingSink()
    {
        for (IcxSysEnumStringList* list : m_kept)
            list->Release();
    }

    void answer(HRESULT result) { m_answer = result; }
    // Set before the sink is registered.
    void onNotify(std::function<void()> hook) { m_hook = std::move(hook); }
    void keepLists() { m_keepLists = true; }

    // Waits until count deliveries have arrived; false when the deadline passed first.
    bool waitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        return m_changed.wait_for(hold, kDeadline, [&] { return m_deliveries.size() >= count; });
    }
    std::vector<Delivery> deliveries()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_deliveries;
    }
    std::vector<IcxSysEnumStringList*> keptLists()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_kept;
    }
    ULONG references() const { return m_references; }

private:
    std::atomic<ULONG> m_references{1}; // the test's own
    std::atomic<HRESULT> m_answer{S_OK};
    std::function<void()> m_hook;
    bool m_keepLists = false;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Delivery> m_deliveries;
    std::vector<IcxSysEnumStringList*> m_kept;
};

// Makes TestItems for the names it is asked for; lists the names it is given.
class TestFactory final : public confixcpp::ItemFactory {
public:
    explicit TestFactory(std::vector<std::string> names = {}, itemtest::Lives* lives = nullptr)
        : m_names(std::move(names)), m_lives(lives)
    {
    }

    void setNames(std::vector<std::string> names)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_names = std::move(names);
    }
    // The next ListItemNames throws.
    void failNextList() { m_failList = true; }
    // CreateItems answers the items in the reverse of the names' order.
    void answerReversed() { m_reversed = true; }

    int listCalls() const { return m_listCalls; }
    std::vector<std::vector<std::string>> createCalls()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_createCalls;
    }

    void ListItemNames(std::vector<std::string>& names) override
    {
        ++m_listCalls;
        if (m_failList.exchange(false)) throw std::runtime_error("link manager gone");
        std::lock_guard<std::mutex> hold(m_lock);
        names.insert(names.end(), m_names.begin(), m_names.end());
    }

    void CreateItems(std::vector<confixcpp::ItemHandle>& items,
                     const std::vector<std::string>& names) override
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_createCalls.push_back(names);
        }
        const std::size_t first = items.size();
        for (const std::string& name : names)
            items.push_back(confixcpp::makeItemHandle<itemtest::TestItem>(name, m_lives));
        if (m_reversed) std::reverse(items.begin() + first, items.end());
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_names;
    itemtest::Lives* m_lives;
    std::atomic<bool> m_failList{false};
    bool m_reversed = false;
    std::atomic<int> m_listCalls{0};
    std::vector<std::vector<std::string>> m_createCalls;
};

// The TestItem a handle holds; an empty handle (an item the cache does not have) fails the test
// through the exception instead of being dereferenced.
inline itemtest::TestItem& testItem(const confixcpp::ItemHandle& handle)
{
    confixcpp::Item* const item = handle.get();
    if (item == nullptr) throw std::logic_error("the handle holds no item");
    return static_cast<itemtest::TestItem&>(*item);
}

// A queue that keeps what it is given, to be run or looked at by the test.
class RecordingQueue final : public confixcpp::TaskQueue {
public:
    void Enqueue(confixcpp::TaskHandle task) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_tasks.push_back(std::move(task));
    }

    std::size_t size()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_tasks.size();
    }
    // Executes every task kept, in order, and forgets them.
    void runAll()
    {
        std::vector<confixcpp::TaskHandle> tasks;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            tasks.swap(m_tasks);
        }
        for (confixcpp::TaskHandle& task : tasks)
            task.task().Execute();
    }
    confixcpp::TaskHandle& at(std::size_t index) { return m_tasks.at(index); }

private:
    std::mutex m_lock;
    std::vector<confixcpp::TaskHandle> m_tasks;
};

struct Notice {
    uint32_t kind;
    std::vector<std::string> names;
    bool operator==(const Notice&) const = default;
};

// A handler that records the notifications it is given.
class RecordingHandler final : public confixcpp::NotificationHandler {
public:
    void Notify(uint32_t kind, const std::string& name) override
    {
        Notify(kind, std::vector<std::string>{name});
    }
    void Notify(uint32_t kind, const std::vector<std::string>& names) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_notices.push_back({kind, names});
        m_changed.notify_all();
    }
    bool HasSink() const noexcept override { return true; }

    std::vector<Notice> notices()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_notices;
    }
    bool waitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        return m_changed.wait_for(hold, kDeadline, [&] { return m_notices.size() >= count; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Notice> m_notices;
};

} // namespace cachetest
