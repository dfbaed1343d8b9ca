// The shipped library through its export, over simulated topologies of 10 to 10,000 devices
// generated here:
// - the host's first listing: EnumItemNames on a fresh expert, which loads the cache, then every
//   item's bag; the figure to watch is its cost per device, which should not grow with the count;
// - GetItemPropertyBag on an item already built, against one Clone of the bag it hands out;
// - the CPU time the whole process spends over 10 s while an initialized expert idles;
// - Shutdown while the plug-and-play worker is blocked in its chassis wait.
// Every call's result is checked; a failing one stops its benchmark with an error.
#include "bench_support.h"
#include "expert_listing.h"
#include "host_round.h"
#include "qvkylsim/control.h"
#include "shipped_library.h"

#include <qvkylcfe/qvkylcfe.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>

namespace {

using qvbench::HostExpert;
using qvbench::loadTopology;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kDeadlineMs = 60000;

void BM_FirstListingAndEveryBag(benchmark::State& state)
{
    const int64_t devices = state.range(0);
    if (!qvbench::loadTopology(state, devices)) return;
    qvbench::firstListingAndEveryBag(state, devices);
}
BENCHMARK(BM_FirstListingAndEveryBag)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

// An initialized expert over 100 host cards with every bag built.
class BuiltExpert {
public:
    explicit BuiltExpert(benchmark::State& state)
    {
        qvhost::CountingReceiver receiver;
        m_ready = loadTopology(state, 100) &&
                  qvbench::succeeded(state, m_expert.result(), "createKylConfixExpert") &&
                  qvbench::succeeded(state, m_expert->Initialize(), "Initialize") &&
                  qvbench::succeeded(state, m_expert->GetAllItemPropertyBags(&receiver),
                                     "GetAllItemPropertyBags");
    }
    bool ready() const { return m_ready; }
    IcxSysExpert* expert() const { return m_expert.operator->(); }

private:
    HostExpert m_expert;
    bool m_ready = false;
};

const OLECHAR* const kBuiltItem = OLESTR("HostCard-00042");

void BM_BagOfABuiltItem(benchmark::State& state)
{
    BuiltExpert built(state);
    if (!built.ready()) return;
    for (auto _ : state) {
        IcxSysPropertyBag* bag = nullptr;
        if (!qvbench::succeeded(state, built.expert()->GetItemPropertyBag(kBuiltItem, &bag),
                                "GetItemPropertyBag"))
            break;
        bag->Release();
    }
}
BENCHMARK(BM_BagOfABuiltItem)->Unit(benchmark::kMicrosecond);

// The reference: one Clone of the bag GetItemPropertyBag hands out.
void BM_CloneOfItsBag(benchmark::State& state)
{
    BuiltExpert built(state);
    if (!built.ready()) return;
    IcxSysPropertyBag* bag = nullptr;
    if (!qvbench::succeeded(state, built.expert()->GetItemPropertyBag(kBuiltItem, &bag),
                            "GetItemPropertyBag"))
        return;
    void* face = nullptr;
    const HRESULT asked = bag->QueryInterface(IID_IcxSysPropertyBag2, &face);
    bag->Release();
    if (!qvbench::succeeded(state, asked, "QueryInterface(IcxSysPropertyBag2)")) return;
    auto* const bag2 = static_cast<IcxSysPropertyBag2*>(face);
    for (auto _ : state) {
        IcxSysPropertyBag* copy = nullptr;
        if (!qvbench::succeeded(state, bag2->Clone(&copy), "Clone")) break;
        copy->Release();
    }
    bag2->Release();
}
BENCHMARK(BM_CloneOfItsBag)->Unit(benchmark::kMicrosecond);

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Initializes expert and waits until its worker waits in the chassis query library.
bool startWaitingExpert(benchmark::State& state, HostExpert& expert)
{
    qvkylsim_resetCallCounts();
    return qvbench::succeeded(state, expert.result(), "createKylConfixExpert") &&
           qvbench::succeeded(state, expert->Initialize(), "Initialize") &&
           qvbench::check(state,
                          qvkylsim_waitForCallCount("qvqpxi_waitForSessionInvalidation", 1,
                                                    kDeadlineMs) == QVKYLSIM_OK,
                          "the worker never waited");
}

// The whole process's CPU time while the expert idles 10 s with its threads waiting; one
// iteration, reported as cpu_ms.
void BM_IdleExpertFor10s(benchmark::State& state)
{
    if (!loadTopology(state, 10)) return;
    HostExpert expert;
    if (!startWaitingExpert(state, expert)) return;
    double used = 0;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        used = processCpuSeconds() - before;
    }
    state.counters["cpu_ms"] = used * 1000;
    qvbench::succeeded(state, expert->Shutdown(), "Shutdown");
}
BENCHMARK(BM_IdleExpertFor10s)->Iterations(1)->Unit(benchmark::kSecond);

// Shutdown of an expert whose worker waits in the chassis query library.
void BM_ShutdownWhileTheWorkerWaits(benchmark::State& state)
{
    if (!loadTopology(state, 10)) return;
    for (auto _ : state) {
        state.PauseTiming();
        HostExpert expert;
        if (!startWaitingExpert(state, expert)) break;
        state.ResumeTiming();
        const HRESULT stopped = expert->Shutdown();
        state.PauseTiming();
        const bool ok = qvbench::succeeded(state, stopped, "Shutdown");
        state.ResumeTiming();
        if (!ok) break;
    }
}
BENCHMARK(BM_ShutdownWhileTheWorkerWaits)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qvbench::RatioReporter reporter;
    const int exitCode = qvbench::runBenchmarks(argc, argv, reporter);
    if (exitCode != 0) return exitCode;

    const std::string listing = "BM_FirstListingAndEveryBag/";
    for (const char* devices : {"100", "1000", "10000"})
        qvbench::printRatio(
            reporter,
            (std::string("cost per device, ") + devices + " devices / 10 devices").c_str(),
            listing + devices, listing + "10", "per_device");
    qvbench::printRatio(reporter, "GetItemPropertyBag / one Clone of its bag", "BM_BagOfABuiltItem",
                        "BM_CloneOfItsBag", "real_time");
    const double idle = reporter.figure("BM_IdleExpertFor10s/iterations:1", "cpu_ms");
    std::printf("CPU time of the idle process over 10 s: %.3f ms\n", idle);
    return 0;
}
