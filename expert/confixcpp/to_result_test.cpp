/*
 * Checks the result code toResult gives for each kind of exception: without an expert, with one
 * that knows nothing, with one that translates and with one that fails while translating. The
 * tests go through guarded, which runs a body in a try block and calls toResult from the handler.
 * One table of raisers and expected codes serves three of the tests, so a new row is checked in
 * all of them. The last test gets its std::bad_alloc from a refused allocation instead of a throw
 * statement.
 */
#include "confixcpp/to_result.h"

#include "confixcpp/exceptions.h"
#include "confixcpp/testing/stub_expert.h"
#include "confixcpp/thrown_result.h"
#include "failing_allocator.h"
#include "status/exception.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using confixcpp::Expert;
using confixcpp::toResult;
using confixcpp::testing::StubExpert;

// A host-facing operation as the adapter writes it: the body inside one guard.
template <typename Body> int32_t guarded(Expert* expert, Body body)
{
    try {
        body();
        return S_OK;
    } catch (...) {
        // Has to stay in the handler: toResult uses a bare throw, which ends the program when no
        // exception is in flight.
        return toResult(expert);
    }
}

// Neither a std::exception nor a long, so only the catch-all clause takes it.
struct Unrelated {};

struct Case {
    const char* thrown;
    void (*raise)();
    // Unsigned so that a row can hold 0x8007000E without a narrowing error; the tests cast the
    // int32_t answer to match.
    uint32_t result;
};

// One row per clause, in the order the guard tries them.
const Case kClauses[] = {
    {"std::bad_alloc", [] { throw std::bad_alloc(); }, 0x8007000E},
    {"std::bad_array_new_length", [] { throw std::bad_array_new_length(); }, 0x8007000E},
    {"NotImplException", [] { CONFIXCPP_THROW(confixcpp::NotImplException); }, 0x80004001},
    {"ItemNotExistException", [] { CONFIXCPP_THROW(confixcpp::ItemNotExistException); },
     0x80040375},
    {"HResultException", [] { CONFIXCPP_THROW_RESULT(E_ACCESSDENIED); }, 0x80070005},
    {"std::runtime_error", [] { throw std::runtime_error("x"); }, 0x80004005},
    {"qverr::Exception", [] { QVERR_THROW(-388804); }, 0x80004005},
    {"long failure", [] { throw static_cast<long>(CX_E_DIAG_UNSUPPORTED); }, 0x80040376},
    {"long success", [] { throw 1L; }, 0x00000001},
    // HRESULT is long on Windows and int elsewhere: the code survives on both.
    {"throwResult", [] { confixcpp::throwResult(CX_E_REFRESH_PENDING); }, 0x80040377},
    {"int", [] { throw 7; }, 0x80004005},
    {"unrelated class", [] { throw Unrelated(); }, 0x80004005},
};

TEST(ToResult, WithoutAnExpertTheClausesMapEveryException)
{
    for (const Case& c : kClauses)
        EXPECT_EQ(static_cast<uint32_t>(guarded(nullptr, c.raise)), c.result) << c.thrown;
}

TEST(ToResult, AnExpertThatKnowsNothingLeavesEveryExceptionToTheClauses)
{
    StubExpert expert;
    for (const Case& c : kClauses)
        EXPECT_EQ(static_cast<uint32_t>(guarded(&expert, c.raise)), c.result) << c.thrown;
}

// Knows the qverr::Exception, answering a code of its own; rethrows everything else.
class TranslatingExpert : public StubExpert {
public:
    // No row of kClauses expects this code, so receiving it proves that the expert answered and
    // not a clause.
    static constexpr int32_t kTranslated = static_cast<int32_t>(0x80040383u);
    int calls = 0;

    // The bare throw raises again what toResult is handling; any type not caught here goes on to
    // toResult's clauses.
    int32_t translateException() override
    {
        ++calls;
        try {
            throw;
        } catch (const qverr::Exception&) {
            return kTranslated;
        }
    }
};

TEST(ToResult, TheExpertAnswersFirstAndTheClausesTakeWhatItRethrows)
{
    TranslatingExpert expert;
    EXPECT_EQ(guarded(&expert, [] { QVERR_THROW(-388804); }), TranslatingExpert::kTranslated);
    EXPECT_EQ(expert.calls, 1);

    for (const Case& c : kClauses) {
        // This row expects the untranslated 0x80004005, which this expert replaces.
        if (std::string(c.thrown) == "qverr::Exception") continue;
        EXPECT_EQ(static_cast<uint32_t>(guarded(&expert, c.raise)), c.result) << c.thrown;
    }
}

// Fails while translating: the guard maps the new exception instead.
class ExpertFailingToTranslate : public StubExpert {
public:
    int32_t translateException() override { throw Unrelated(); }
};

TEST(ToResult, AnExceptionFromTheTranslationIsMappedToo)
{
    ExpertFailingToTranslate expert;
    // E_FAIL and not 0x80004001: the Unrelated thrown by the translation is what the clauses see,
    // not the body's NotImplException.
    EXPECT_EQ(guarded(&expert, [] { CONFIXCPP_THROW(confixcpp::NotImplException); }), E_FAIL);
}

TEST(ToResult, RunningOutOfMemoryInsideTheBodyAnswersOutOfMemory)
{
    StubExpert expert;
    // The casts give the braced list one element type, which the loop needs.
    for (Expert* e : {static_cast<Expert*>(nullptr), static_cast<Expert*>(&expert)}) {
        qvtest::ScopedAllocationFailure failure(0);
        const int32_t result = guarded(e, [] {
            std::vector<std::string> names;
            names.emplace_back("a name longer than any short-string buffer holds");
        });
        EXPECT_TRUE(failure.failed());
        EXPECT_EQ(result, E_OUTOFMEMORY);
    }
}

} // namespace
