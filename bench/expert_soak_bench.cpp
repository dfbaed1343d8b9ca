// A host process that lives with the shipped library, round after round through its export over
// the built-in simulated system (each round: create, Initialize, EnumItemNames,
// GetAllItemPropertyBags, Shutdown, Release):
// - 10,000 rounds with the library loaded once;
// - 1,000 rounds that also load the library before and unload it after.
// Every round loads and frees the driver libraries and qvkylsim, which this program does not
// link. Each benchmark reports the time per round and the figures of the process (resident
// memory, threads, descriptors (Windows: handles), free thread-specific keys (Windows: TLS
// indexes)) before the first round and after rounds 100, 1,000 and the last. They must stay
// flat, the last against those after round 100 (memory within 5 %, the rest equal); a figure
// that moves, like a failing call, stops the benchmark with an error. The ratio at the end: a
// round with a load and an unload against a round with the library loaded once.
#include "bench_support.h"
#include "host_round.h"
#include "resource_record.h"
#include "shipped_library.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr std::size_t kReferenceRound = 100;

// The figures of each benchmark's run, printed at the end.
std::map<std::string, qvhost::ResourceRecord>& records()
{
    static std::map<std::string, qvhost::ResourceRecord> kept;
    return kept;
}

// Runs one round per iteration, with the figures of the process taken outside the timing.
template <typename Round> void soak(benchmark::State& state, const char* name, Round&& round)
{
    qvhost::ResourceRecord record;
    const auto take = [&](std::size_t after) {
        state.PauseTiming();
        record.take(after);
        state.ResumeTiming();
    };
    const std::size_t last = static_cast<std::size_t>(state.max_iterations);
    record.take(0);
    std::size_t done = 0;
    for (auto _ : state) {
        if (const char* failed = round(); failed != nullptr) {
            state.SkipWithError(failed);
            break;
        }
        ++done;
        if (done == kReferenceRound || done == 1000 || done == last) take(done);
    }
    const std::string moved = record.changes(kReferenceRound);
    if (done == last && !moved.empty()) state.SkipWithError(("not flat: " + moved).c_str());
    records()[name] = record;
}

void BM_RoundsWithTheLibraryLoadedOnce(benchmark::State& state)
{
    const qvhost::ShippedLibrary library;
    if (!qvbench::check(state, library.create() != nullptr, library.failure().c_str())) return;
    soak(state, "library loaded once", [&library] { return qvhost::hostRound(library.create()); });
}
BENCHMARK(BM_RoundsWithTheLibraryLoadedOnce)->Iterations(10000)->Unit(benchmark::kMicrosecond);

void BM_RoundsThatLoadAndUnloadTheLibrary(benchmark::State& state)
{
    soak(state, "library loaded and unloaded in every round", [] {
        const qvhost::ShippedLibrary library;
        return library.create() != nullptr ? qvhost::hostRound(library.create())
                                           : "the library did not load";
    });
}
BENCHMARK(BM_RoundsThatLoadAndUnloadTheLibrary)->Iterations(1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qvbench::RatioReporter reporter;
    const int exitCode = qvbench::runBenchmarks(argc, argv, reporter);
    for (const auto& [name, record] : records())
        std::printf("\n%s:\n%s", name.c_str(), record.table().c_str());
    if (exitCode != 0) return exitCode;
    qvbench::printRatio(reporter, "\na round with a load and an unload / a round with it loaded",
                        "BM_RoundsThatLoadAndUnloadTheLibrary/iterations:1000",
                        "BM_RoundsWithTheLibraryLoadedOnce/iterations:10000", "real_time");
    return 0;
}
