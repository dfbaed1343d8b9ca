// Many rounds of a host through the export over the built-in simulated system, in one host
// thread: with the library loaded once, and with a load and an unload in every round. Every
// round loads and frees the driver libraries and, with them, qvkylsim: this program links none
// of them, so that all come and go with the rounds. The figures of the process after the last
// round equal those after the first rounds (memory within 5 %), and after the last unload no
// library and no thread of the expert remains. The benchmark expert_soak_bench reports the same
// figures over 10,000 and 1,000 rounds; QV_SOAK_ROUNDS sets the rounds here for a longer run.
#include "host_round.h"
#include "resource_record.h"
#include "shipped_library.h"

#include "qvplat/quarks/module.h"
#include "qvplat/quarks/process_threads.h"

#include <watchdog.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;
using qvhost::ResourceRecord;

// AddressSanitizer keeps the call stack of every allocation for good, and each load of a library
// at a new address makes new ones, so that its own memory grows with the rounds: resident memory
// is judged in the builds without sanitizers (the benchmark's and the Windows one).
constexpr bool kJudgeResident = QV_SOAK_JUDGES_RESIDENT != 0;

// Rounds before the reference figures are taken: what the first rounds start for good (the
// system's caches, threads a system starts on first use) is there by then.
constexpr std::size_t kReferenceRound = 20;

// Rounds after the reference.
std::size_t roundsAfterReference()
{
    const char* const wanted = std::getenv("QV_SOAK_ROUNDS");
    const long rounds = wanted != nullptr ? std::strtol(wanted, nullptr, 10) : 0;
    return rounds > 0 ? static_cast<std::size_t>(rounds) : 60;
}

// The shipped library, the driver libraries it loads and the simulated system they share.
const quarks::tWideChar* const kLibraries[] = {qvhost::kShippedLibraryName, OLESTR("qvkylmgr.dll"),
                                               OLESTR("qvpcibrd.dll"),      OLESTR("qvcpcie.dll"),
                                               OLESTR("qvqpxi.dll"),        OLESTR("qvkylsim.dll")};

// The names of the expert's threads begin so.
std::size_t expertThreads()
{
    return quarks::countProcessThreads("qvkylcfe");
}

// Runs round() for rounds 1 to last on one thread of its own (the host's), with the figures taken
// before the first round and after the reference round, rounds 100 and 1,000 and the last.
template <typename Round> ResourceRecord soak(Round&& round, std::size_t last)
{
    ResourceRecord record;
    const auto rounds = [&] {
        record.take(0);
        for (std::size_t n = 1; n <= last; ++n) {
            if (const char* failed = round(); failed != nullptr) {
                ADD_FAILURE() << "round " << n << ": " << failed;
                return;
            }
            if (n == kReferenceRound || n == 100 || n == 1000 || n == last) record.take(n);
        }
    };
    // A round that hangs fails the test by name; a working round takes milliseconds.
    qvtest::finishesWithin(rounds, "a soak round",
                           qvtest::kWatchdogDeadline + std::chrono::seconds(last));
    std::printf("%s", record.table().c_str());
    return record;
}

// Nothing of the expert is loaded any more, and none of its threads runs; a thread that was
// joined may take a moment to leave the system's lists.
void expectNothingOfTheExpertLeft()
{
    const auto deadline = std::chrono::steady_clock::now() + qvtest::kWatchdogDeadline;
    while (expertThreads() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(expertThreads(), 0u);
    for (const quarks::tWideChar* library : kLibraries)
        EXPECT_FALSE(quarks::isModuleLoaded(library))
            << std::string(library, library + std::char_traits<quarks::tWideChar>::length(library))
            << " is still loaded";
}

TEST(ExpertSoakTest, RoundsWithTheLibraryLoadedOnceLeaveTheProcessAsTheyFoundIt)
{
    const std::size_t last = kReferenceRound + roundsAfterReference();
    {
        const qvhost::ShippedLibrary library;
        ASSERT_NE(library.create(), nullptr) << library.failure();
        const ResourceRecord record =
            soak([&] { return qvhost::hostRound(library.create()); }, last);
        EXPECT_EQ(record.changes(kReferenceRound, kJudgeResident), "") << record.table();
    }
    expectNothingOfTheExpertLeft();
}

TEST(ExpertSoakTest, RoundsThatLoadAndUnloadTheLibraryLeaveTheProcessAsTheyFoundIt)
{
    const std::size_t last = kReferenceRound + roundsAfterReference();
    const ResourceRecord record = soak(
        [] {
            const qvhost::ShippedLibrary library;
            return library.create() != nullptr ? qvhost::hostRound(library.create())
                                               : "the library did not load";
        },
        last);
    EXPECT_EQ(record.changes(kReferenceRound, kJudgeResident), "") << record.table();
    expectNothingOfTheExpertLeft();
}

} // namespace
