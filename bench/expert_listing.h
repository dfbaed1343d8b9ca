// What the benchmarks of the shipped library share: a host's reference on an adapter of the
// library beside the program, topologies of plain host cards, and the host's first listing of
// every item and its bag.
#pragma once

#include "bench_support.h"
#include "host_round.h"
#include "qvkylsim/control.h"
#include "shipped_library.h"

#include <qvkylcfe/qvkylcfe.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace qvbench {

// The export of the library beside this program, loaded for the whole run.
inline cxCreateExpertFunction exportedCreate()
{
    static const qvhost::ShippedLibrary library;
    return library.create();
}

// A host's reference on an adapter, released when it goes.
class HostExpert {
public:
    HostExpert()
    {
        if (const cxCreateExpertFunction create = exportedCreate()) m_result = create(&m_expert);
    }
    ~HostExpert()
    {
        if (m_expert != nullptr) m_expert->Release();
    }
    HostExpert(const HostExpert&) = delete;
    HostExpert& operator=(const HostExpert&) = delete;

    IcxSysExpert* operator->() const { return m_expert; }
    HRESULT result() const { return m_expert != nullptr ? m_result : E_FAIL; }

private:
    IcxSysExpert* m_expert = nullptr;
    HRESULT m_result = E_FAIL;
};

// count plain host cards, each at a PCI location of its own.
inline std::string hostCardTopology(int64_t count)
{
    std::string json = "{\"devices\": [";
    for (int64_t i = 0; i < count; ++i) {
        char device[256];
        std::snprintf(device, sizeof device,
                      "%s{\"kind\": 11, \"name\": \"HostCard-%05lld\", \"attributes\": "
                      "{\"0x2006C00\": \"QV PCIe-HC8\", \"0x1006800\": %lld, \"0x1006900\": %lld, "
                      "\"0x1006A00\": 1}}",
                      i == 0 ? "" : ", ", static_cast<long long>(i),
                      static_cast<long long>(i / 32 % 256), static_cast<long long>(i % 32));
        json += device;
    }
    return json + "]}";
}

inline bool loadTopology(benchmark::State& state, int64_t devices)
{
    const std::string topology = hostCardTopology(devices);
    return check(state,
                 qvkylsim_reset() == QVKYLSIM_OK &&
                     qvkylsim_loadTopologyText(topology.c_str()) == QVKYLSIM_OK,
                 "the simulated system refused the topology");
}

// The host's first listing on a fresh expert over devices host cards (EnumItemNames, which loads
// the cache, then every item's bag), timed in each iteration; its cost per device as the counter
// per_device.
inline void firstListingAndEveryBag(benchmark::State& state, int64_t devices)
{
    for (auto _ : state) {
        state.PauseTiming();
        HostExpert expert;
        if (!succeeded(state, expert.result(), "createKylConfixExpert") ||
            !succeeded(state, expert->Initialize(), "Initialize"))
            break;
        qvhost::CountingReceiver receiver;
        IcxSysEnumStringList* names = nullptr;
        state.ResumeTiming();

        const HRESULT listed = expert->EnumItemNames(&names, 0);
        const HRESULT fetched = expert->GetAllItemPropertyBags(&receiver);

        state.PauseTiming();
        const bool ok = succeeded(state, listed, "EnumItemNames") &&
                        check(state, qvhost::countNames(names) == devices, "names missing") &&
                        succeeded(state, fetched, "GetAllItemPropertyBags") &&
                        check(state, receiver.bags == devices, "bags missing") &&
                        succeeded(state, expert->Shutdown(), "Shutdown");
        state.ResumeTiming();
        if (!ok) break;
    }
    state.counters["per_device"] =
        benchmark::Counter(double(devices), benchmark::Counter::kIsIterationInvariantRate |
                                                benchmark::Counter::kInvert);
}

} // namespace qvbench
