// What the benchmark programs share: the console output that notes runs a benchmark stopped with
// an error, the check that stops a benchmark when a call it measures fails, and the program's run.
// A failed call must fail the program instead of reporting a time.
#pragma once

#include <qvkylcfe/cxbase.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <vector>

namespace qvbench {

// Console output, counting the runs that ended in SkipWithError.
class CheckedReporter : public benchmark::ConsoleReporter {
public:
    CheckedReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.error_occurred) ++m_failedRuns;
    }

    int failedRuns() const { return m_failedRuns; }

private:
    int m_failedRuns = 0;
};

// Whether a call answered success; otherwise the benchmark is stopped with an error naming the
// call, and the caller leaves its loop.
inline bool succeeded(benchmark::State& state, HRESULT result, const char* call)
{
    if (SUCCEEDED(result)) return true;
    state.SkipWithError(call);
    return false;
}

// Stops the benchmark with an error saying what went wrong when ok is false; answers ok.
inline bool check(benchmark::State& state, bool ok, const char* what)
{
    if (!ok) state.SkipWithError(what);
    return ok;
}

// Runs the benchmarks the command line selects through reporter. Answers the program's exit
// code: 1 when an argument is not understood or any run failed, else 0.
inline int runBenchmarks(int argc, char** argv, CheckedReporter& reporter)
{
    // Keep freed memory in the process, so that glibc does not hand it back to the system between
    // batches and make every batch pay for fresh pages.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.failedRuns() == 0) return 0;
    std::fprintf(stderr, "%d benchmark run(s) failed\n", reporter.failedRuns());
    return 1;
}

} // namespace qvbench
