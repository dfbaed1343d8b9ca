// What the benchmark programs share: the console output that notes runs a benchmark stopped with
// an error (and keeps the figures for ratios), the check that stops a benchmark when a call it
// measures fails, and the program's run.
// A failed call must fail the program instead of reporting a time.
#pragma once

#include <qvkylcfe/cxbase.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <map>
#include <string>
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

// CheckedReporter that also keeps each run's figures for the ratios a program prints at the end.
class RatioReporter : public CheckedReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        CheckedReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            Figures& figures = m_figures[run.benchmark_name()];
            figures.realTime = run.GetAdjustedRealTime();
            figures.cpuTime = run.GetAdjustedCPUTime();
            for (const auto& [name, counter] : run.counters)
                figures.counters[name] = counter.value;
        }
    }

    // A figure of a run: "real_time" or "cpu_time" (per iteration, in the run's unit) or one of
    // its counters; the median of repeated runs when there is one. 0 when the run did not happen
    // or failed.
    double figure(const std::string& run, const std::string& what) const
    {
        for (const std::string& key : {run + "_median", run}) {
            const auto found = m_figures.find(key);
            if (found == m_figures.end()) continue;
            const Figures& figures = found->second;
            if (what == "real_time") return figures.realTime;
            if (what == "cpu_time") return figures.cpuTime;
            const auto counter = figures.counters.find(what);
            return counter == figures.counters.end() ? 0 : counter->second;
        }
        return 0;
    }

private:
    struct Figures {
        double realTime = 0;
        double cpuTime = 0;
        std::map<std::string, double> counters;
    };
    std::map<std::string, Figures> m_figures;
};

// Prints "what: ours / theirs" for a figure of two runs, when both have it.
inline void printRatio(const RatioReporter& reporter, const char* what, const std::string& run,
                       const std::string& reference, const std::string& figure)
{
    const double ours = reporter.figure(run, figure);
    const double theirs = reporter.figure(reference, figure);
    if (ours > 0 && theirs > 0) std::printf("%s: %.2f\n", what, ours / theirs);
}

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
    // Keep freed memory in the process, large blocks included, so that glibc does not hand it
    // back to the system between batches and make every batch pay for fresh pages.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.failedRuns() == 0) return 0;
    std::fprintf(stderr, "%d benchmark run(s) failed\n", reporter.failedRuns());
    return 1;
}

} // namespace qvbench
