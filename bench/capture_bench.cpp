// What recording costs: the host's first listing and every bag of 1,000 host cards through the
// shipped library, first with the simulated libraries alone, then with the recorders in front of
// them writing a capture (as kylcfg capture arranges it: the capture core and the recorders
// loaded by path before the expert asks for its libraries by name). Printed at the end as the
// ratio of the two, which must stay at most 3. The runs go in that order: once the recorders are
// loaded they stay in front for the rest of the process.
#include "bench_support.h"
#include "expert_listing.h"
#include "qvkylcap/capture.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int64_t kDevices = 1000;

std::string programDirectory()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    const std::string program(path, std::size_t(length));
    return program.substr(0, program.rfind('/'));
}

// Starts a capture to a file of the temporary directory and puts the recorders in front, once.
bool recordersInFront(benchmark::State& state)
{
    static const bool ready = [] {
        const std::string bin = programDirectory();
        for (const char* library : {"qvkylmgr", "qvpcibrd", "qvcpcie", "qvqpxi"}) {
            const std::string path = bin + "/recorders/lib" + library + ".so";
            if (dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) == nullptr) return false;
        }
        const std::string file = (std::filesystem::temp_directory_path() /
                                  ("capture_bench_" + std::to_string(getpid()) + ".kylcap"))
                                     .string();
        QvKylCapSettings settings{};
        settings.file = file.c_str();
        settings.driversDirectory = bin.c_str();
        settings.maxBytes = uint64_t{1} << 40; // every run is written whole
        char reason[256] = {};
        const bool started = qvkylcap_start(&settings, reason, sizeof reason) == QVKYLCAP_OK;
        unlink(file.c_str()); // the open file is written on; nothing is left behind
        return started;
    }();
    return qvbench::check(state, ready, "the recorders could not be put in front");
}

void BM_FirstListingAndEveryBag(benchmark::State& state)
{
    if (!qvbench::loadTopology(state, kDevices)) return;
    qvbench::firstListingAndEveryBag(state, kDevices);
}
BENCHMARK(BM_FirstListingAndEveryBag)->Unit(benchmark::kMillisecond);

void BM_FirstListingAndEveryBagThroughTheRecorders(benchmark::State& state)
{
    if (!qvbench::loadTopology(state, kDevices) || !recordersInFront(state)) return;
    qvbench::firstListingAndEveryBag(state, kDevices);
    QvKylCapStatistics statistics{};
    qvkylcap_getStatistics(&statistics);
    qvbench::check(state, statistics.stopped == 0 && statistics.lines > 0,
                   "the calls were not recorded");
}
BENCHMARK(BM_FirstListingAndEveryBagThroughTheRecorders)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qvbench::RatioReporter reporter;
    const int exitCode = qvbench::runBenchmarks(argc, argv, reporter);
    if (exitCode != 0) return exitCode;
    qvbench::printRatio(reporter,
                        "first listing and every bag of 1000 devices, through the recorders / "
                        "without them (at most 3)",
                        "BM_FirstListingAndEveryBagThroughTheRecorders",
                        "BM_FirstListingAndEveryBag", "real_time");
    return 0;
}
