// A device's first property query through the simulated driver libraries: BuildProperties and
// then GetPropertyBag of a plain host card whose entry list has 1, 100 or 4,095 entries (each
// entry is two texts and two numbers read from the link manager and written to the bag). The
// figure to watch is the cost per entry, which should not grow with the list. The reference in
// the same run is one Clone of the finished bag, the copy every later query makes. With
// --benchmark_repetitions the ratios are those of the medians.
#include "bench_support.h"
#include "deps/kylManagerWrapper/kyl_manager_wrapper_internal.h"
#include "qvkylsim/control.h"
#include "source/i_tessel_install_checker.h"
#include "source/pci_kyl_device.h"
#include "source/testing/device_topology.h"

#include <qvkylcfe/cxbase.h>
#include <qvkylcfe/cxproptags.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace nQvKylConfixExpert_15_0;
using Clock = std::chrono::steady_clock;

class FixedInstallChecker final : public iTesselInstallChecker {
public:
    uint32_t getInstallState() noexcept override { return kTesselMajor15OrLater; }
};

// The simulated system with one host card of the given number of entries, and the link-manager
// wrapper over it.
class HostCardSystem {
public:
    explicit HostCardSystem(int64_t entries)
    {
        const devicetest::Attributes attributes =
            devicetest::merged(devicetest::entryListAttributes(entries, uint32_t(entries), true),
                               {{kKylAttrKind, 11},
                                {kKylAttrName, "HostCard-0"},
                                {kKylAttrHostText, "QV PCIe-HC8"},
                                {kKylAttrPciBus, 5},
                                {kKylAttrPciDevice, 0},
                                {kKylAttrPciFunction, 0}});
        const std::string topology = devicetest::topologyJson({devicetest::deviceJson(attributes)});
        if (qvkylsim_reset() != QVKYLSIM_OK ||
            qvkylsim_loadTopologyText(topology.c_str()) != QVKYLSIM_OK ||
            qvkylsim_findDevice("HostCard-0", &m_handle) != QVKYLSIM_OK)
            throw std::runtime_error("the simulated system refused the topology");
        if (m_linkManager.initialize() != 0) throw std::runtime_error("no link-manager session");
        // The host card's 14 tags and 12 common ones, the extra number, the count and the kind,
        // and four tags per entry.
        m_tags = 29 + 4 * uint32_t(entries);
    }

    std::unique_ptr<cPciKylDevice> newItem()
    {
        return std::make_unique<cPciKylDevice>(m_linkManager, m_handle, m_checker);
    }

    // Whether a copy holds every tag the build writes.
    bool complete(IcxSysPropertyBag* bag) const
    {
        IcxSysEnumPropertyTag* tags = nullptr;
        if (bag == nullptr || bag->EnumTags(&tags) != S_OK) return false;
        uint32_t count = 0;
        for (uint32_t tag = 0, fetched = 0; tags->Next(1, &tag, &fetched) == S_OK && fetched == 1;)
            ++count;
        tags->Release();
        return count == m_tags;
    }

private:
    nQvKylManagerWrapper_15_0::cKylManagerWrapperInternal m_linkManager;
    FixedInstallChecker m_checker;
    uint32_t m_handle = 0;
    uint32_t m_tags = 0;
};

void setPerEntry(benchmark::State& state)
{
    state.counters["per_entry"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void BM_BuildThenCopy(benchmark::State& state)
{
    HostCardSystem system(state.range(0));
    for (auto _ : state) {
        const std::unique_ptr<cPciKylDevice> item = system.newItem();
        const Clock::time_point start = Clock::now();
        item->BuildProperties();
        CQVComPtr<IcxSysPropertyBag> copy = item->GetPropertyBag();
        const Clock::time_point end = Clock::now();
        benchmark::DoNotOptimize(copy.Get());
        if (!qvbench::check(state, copy.Get() != nullptr, "GetPropertyBag handed out no copy"))
            break;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    const std::unique_ptr<cPciKylDevice> item = system.newItem();
    item->BuildProperties();
    qvbench::check(state, system.complete(item->GetPropertyBag().Get()), "incomplete bag");
    setPerEntry(state);
}
BENCHMARK(BM_BuildThenCopy)
    ->Arg(1)
    ->Arg(100)
    ->Arg(4095)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The reference: one copy of the finished bag.
void BM_CloneOfFinishedBag(benchmark::State& state)
{
    HostCardSystem system(state.range(0));
    const std::unique_ptr<cPciKylDevice> item = system.newItem();
    item->BuildProperties();
    for (auto _ : state) {
        CQVComPtr<IcxSysPropertyBag> copy = item->GetPropertyBag();
        benchmark::DoNotOptimize(copy.Get());
        if (!qvbench::check(state, copy.Get() != nullptr, "GetPropertyBag handed out no copy"))
            break;
    }
    qvbench::check(state, system.complete(item->GetPropertyBag().Get()), "incomplete bag");
    setPerEntry(state);
}
BENCHMARK(BM_CloneOfFinishedBag)->Arg(1)->Arg(100)->Arg(4095)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qvbench::RatioReporter reporter;
    const int exitCode = qvbench::runBenchmarks(argc, argv, reporter);
    if (exitCode != 0) return exitCode;

    const std::string build = "BM_BuildThenCopy/";
    const std::string clone = "BM_CloneOfFinishedBag/";
    const std::string manual = "/manual_time";
    qvbench::printRatio(reporter, "cost per entry, 4095 entries / 100 entries",
                        build + "4095" + manual, build + "100" + manual, "per_entry");
    qvbench::printRatio(reporter, "Clone per entry, 4095 entries / 100 entries", clone + "4095",
                        clone + "100", "per_entry");
    for (const char* entries : {"1", "100", "4095"})
        qvbench::printRatio(
            reporter,
            (std::string("first query / one Clone of the finished bag, ") + entries + " entries")
                .c_str(),
            build + entries + manual, clone + entries, "real_time");
    return 0;
}
