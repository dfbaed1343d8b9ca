// Notification delivery and the item cache's name query, each beside a plain reference measured in
// the same run:
// - the time from a notice posted through AsyncNotificationHandler to the host's sink being
//   called, one notice in flight at a time, median and 99th percentile over 10,000 notices; the
//   reference hands a time stamp to a waiting std::thread through a mutex and condition variable,
//   the least any cross-thread delivery costs;
// - ItemCacheExpert::GetItemNames on a cache of 10,000 items, with the cost per item; the
//   reference copies the same names out of a plain std::map.
// The run ends with the ratios to the references. A notice that never arrives, a query that fails
// or answers the wrong names stops its benchmark with an error and fails the program.
#include "bench_support.h"

#include "confixcpp/cache/async_notification_handler.h"
#include "confixcpp/cache/auto_task_queue.h"
#include "confixcpp/cache/item_cache.h"
#include "confixcpp/cache/item_cache_expert.h"
#include "confixcpp/cache/item_factory.h"
#include "confixcpp/cache/sync_notification_handler.h"
#include "confixcpp/cache/threaded_task_queue.h"
#include "confixcpp/item/item.h"
#include "confixcpp/item/item_handle.h"

#include <qvkylcfe/cxbase.h>
#include <qvkylcfe/cxenum.h>
#include <qvkylcfe/cxhostobjects.h>
#include <qvkylcfe/cxidentifiers.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kNotices = 10000;
constexpr int kItems = 10000;
// Far more than any delivery takes: a notice that has not arrived by then never will.
constexpr std::chrono::seconds kDeliveryDeadline{60};

// Median and 99th percentile of the latencies, in microseconds, as counters of the run.
void reportLatencies(benchmark::State& state, std::vector<Clock::duration> latencies)
{
    std::sort(latencies.begin(), latencies.end());
    auto microseconds = [&](std::size_t index) {
        return std::chrono::duration<double, std::micro>(latencies[index]).count();
    };
    state.counters["median_us"] = microseconds(latencies.size() / 2);
    state.counters["p99_us"] = microseconds(latencies.size() * 99 / 100);
}

// The host's sink: notes when it was called and wakes the poster.
class StampingSink final : public IcxSysNotificationSink {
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

    STDMETHODIMP Notify(IcxSysExpert*, uint32_t, IcxSysEnumStringList*) noexcept override
    {
        const Clock::time_point called = Clock::now();
        std::lock_guard<std::mutex> hold(m_lock);
        m_called = called;
        ++m_count;
        m_changed.notify_one();
        return S_OK;
    }

    // Waits for the count-th call and answers when it came; nothing when it has not come by the
    // deadline.
    std::optional<Clock::time_point> waitForCall(int count)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        if (!m_changed.wait_for(hold, kDeliveryDeadline, [&] { return m_count >= count; }))
            return std::nullopt;
        return m_called;
    }

private:
    std::atomic<ULONG> m_references{1};
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_count = 0;
    Clock::time_point m_called;
};

void BM_NoticeToSink(benchmark::State& state)
{
    StampingSink sink;
    confixcpp::SyncNotificationHandler host(nullptr);
    host.SetSink(&sink);
    confixcpp::AutoTaskQueue queue(std::make_unique<confixcpp::ThreadedTaskQueue<2>>());
    confixcpp::AsyncNotificationHandler notifications(host, queue);
    const std::string name = "PXI1Slot4";

    std::vector<Clock::duration> latencies;
    latencies.reserve(kNotices);
    int delivered = 0;
    try {
        for (auto _ : state) {
            for (int i = 0; i < kNotices && !state.error_occurred(); ++i) {
                const Clock::time_point posted = Clock::now();
                notifications.Notify(kItemChanged, name);
                const std::optional<Clock::time_point> called = sink.waitForCall(++delivered);
                if (qvbench::check(state, called.has_value(), "a notice never reached the sink"))
                    latencies.push_back(*called - posted);
            }
        }
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
    }
    queue.Stop();
    host.ClearSink();
    if (!state.error_occurred()) reportLatencies(state, std::move(latencies));
}
BENCHMARK(BM_NoticeToSink)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: a thread waiting on a condition variable for time stamps to take.
void BM_ReferenceHandoff(benchmark::State& state)
{
    std::mutex lock;
    std::condition_variable posted;
    std::condition_variable taken;
    std::deque<Clock::time_point> queue;
    std::vector<Clock::duration> latencies;
    latencies.reserve(kNotices);
    bool stop = false;
    std::thread worker([&] {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            posted.wait(hold, [&] { return stop || !queue.empty(); });
            if (queue.empty()) return;
            const Clock::time_point sent = queue.front();
            queue.pop_front();
            latencies.push_back(Clock::now() - sent);
            taken.notify_one();
        }
    });
    for (auto _ : state) {
        for (int i = 0; i < kNotices; ++i) {
            {
                std::lock_guard<std::mutex> hold(lock);
                queue.push_back(Clock::now());
            }
            posted.notify_one();
            std::unique_lock<std::mutex> hold(lock);
            taken.wait(hold, [&] { return latencies.size() == std::size_t(i) + 1; });
        }
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        stop = true;
    }
    posted.notify_one();
    worker.join();
    reportLatencies(state, std::move(latencies));
}
BENCHMARK(BM_ReferenceHandoff)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The smallest item: only its name is ever asked for here.
class NamedItem final : public confixcpp::Item {
public:
    explicit NamedItem(std::string name) : m_name(std::move(name)) {}

    uint32_t GetUpdateMode(uint32_t) override { return confixcpp::kUpdateModeImmediate; }
    void OnChanged() override {}
    void BuildProperties() override {}
    bool UpdateAttributes(const std::vector<uint32_t>&) override { return false; }
    CQVComPtr<IcxSysPropertyBag> GetPropertyBag() override { return {}; }
    std::string GetName() override { return m_name; }
    void StartDiagnostic(uint32_t) override {}
    void RunDiagnostic(uint32_t, std::string&) override {}
    void GetDiagnosticReport(std::string&) override {}
    void BeginFirmwareUpdate(std::string&, bool, uint32_t) override {}
    void UpdateFirmware(const std::string&, bool, const std::string&, IcxSysBinaryImage*,
                        bool&) override
    {
    }
    void UpdateFirmware2(const std::string&, bool, const std::string&, bool&) override {}
    void FirmwareCommand(const std::string&) override {}
    void GetFirmwareUpdateStatus(uint32_t&, uint32_t&, std::string&) override {}

private:
    const std::string m_name;
};

class NamedItemFactory final : public confixcpp::ItemFactory {
public:
    explicit NamedItemFactory(std::vector<std::string> names) : m_names(std::move(names)) {}

    void ListItemNames(std::vector<std::string>& names) override
    {
        names.insert(names.end(), m_names.begin(), m_names.end());
    }
    void CreateItems(std::vector<confixcpp::ItemHandle>& items,
                     const std::vector<std::string>& names) override
    {
        for (const std::string& name : names)
            items.push_back(confixcpp::makeItemHandle<NamedItem>(name));
    }

private:
    std::vector<std::string> m_names;
};

// Argument 0: names short enough to live inside std::string; 1: names that need a buffer.
std::vector<std::string> itemNames(int64_t longNames)
{
    std::vector<std::string> names;
    for (int i = 0; i < kItems; ++i)
        names.push_back((longNames != 0 ? "KYL-link::PXI1Slot" : "PXI1Slot") + std::to_string(i));
    return names;
}

void setPerItem(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kItems);
    state.counters["per_item"] = benchmark::Counter(
        kItems, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_GetItemNames(benchmark::State& state)
{
    NamedItemFactory factory(itemNames(state.range(0)));
    confixcpp::ItemCache cache(factory);
    confixcpp::SyncNotificationHandler host(nullptr);
    confixcpp::AutoTaskQueue queue(nullptr);
    confixcpp::AsyncNotificationHandler notifications(host, queue);
    confixcpp::ItemCacheExpert expert(cache, notifications, queue);
    try {
        std::vector<std::string> loaded;
        expert.GetItemNames(loaded); // the first query loads the cache
        if (!qvbench::check(state, loaded.size() == kItems, "the cache did not load every item"))
            return;
        for (auto _ : state) {
            std::vector<std::string> names;
            expert.GetItemNames(names);
            if (!qvbench::check(state, names.size() == kItems, "GetItemNames lost names")) break;
            benchmark::DoNotOptimize(names.data());
        }
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    setPerItem(state);
}
BENCHMARK(BM_GetItemNames)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The reference: the same names copied out of a plain map, as a cache without locks or notices
// would.
void BM_ReferenceMapNames(benchmark::State& state)
{
    std::map<std::string, int> map;
    for (const std::string& name : itemNames(state.range(0)))
        map.emplace(name, 0);
    for (auto _ : state) {
        std::vector<std::string> names;
        names.reserve(map.size());
        for (const auto& entry : map)
            names.push_back(entry.first);
        benchmark::DoNotOptimize(names.data());
    }
    setPerItem(state);
}
BENCHMARK(BM_ReferenceMapNames)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qvbench::RatioReporter reporter;
    const int exitCode = qvbench::runBenchmarks(argc, argv, reporter);
    if (exitCode != 0) return exitCode;

    const std::string notice = "BM_NoticeToSink/iterations:1/real_time";
    const std::string handoff = "BM_ReferenceHandoff/iterations:1/real_time";
    qvbench::printRatio(reporter, "notice to sink / reference handoff, median", notice, handoff,
                        "median_us");
    qvbench::printRatio(reporter, "notice to sink / reference handoff, 99th percentile", notice,
                        handoff, "p99_us");
    qvbench::printRatio(reporter, "GetItemNames / reference map copy, short names",
                        "BM_GetItemNames/0", "BM_ReferenceMapNames/0", "real_time");
    qvbench::printRatio(reporter, "GetItemNames / reference map copy, long names",
                        "BM_GetItemNames/1", "BM_ReferenceMapNames/1", "real_time");
    return 0;
}
