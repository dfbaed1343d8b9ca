/*
 * Checks the status code table from two sides. The first three tests call translateStatusCode
 * directly with listed and unlisted codes. The last two throw real exceptions through guarded,
 * where confixcpp::toResult is given an expert whose translateException forwards to
 * translateStatusException. That path covers what the direct calls cannot: the rethrow of the
 * exception in flight, and the exceptions that the translation does not handle itself.
 */
#include "source/status_code_translation.h"

#include "confixcpp/exceptions.h"
#include "confixcpp/testing/stub_expert.h"
#include "confixcpp/thrown_result.h"
#include "confixcpp/to_result.h"
#include "source/testing/status_translation_rows.h"
#include "status/exception.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

using nQvKylConfixExpert_15_0::translateStatusCode;
using nQvKylConfixExpert_15_0::translateStatusException;

using experttest::kDriverTranslations;
using experttest::kPlatformTranslations;
using Row = experttest::StatusTranslationRow;

// Codes no row lists: the unlisted part of the driver range and its neighbours, codes next to
// the platform rows, a missing driver library, warnings and the extremes.
const Row kUnlistedRows[] = {
    {-388829, 0x80004005},   {-388820, 0x80004005}, {-388807, 0x80004005}, {-388842, 0x80004005},
    {-388800, 0x80004005},   {-52001, 0x80004005},  {-52005, 0x80004005},  {-52028, 0x80004005},
    {388801, 0x80004005},    {1, 0x80004005},       {-1, 0x80004005},      {INT32_MIN, 0x80004005},
    {INT32_MAX, 0x80004005},
};

TEST(StatusCodeTranslation, DriverTable)
{
    // Results are compared as unsigned because the rows spell them in hex: 0x80004005 does not fit
    // a positive int32_t, and E_FAIL is negative in that type.
    for (const Row& row : kDriverTranslations)
        EXPECT_EQ(static_cast<uint32_t>(translateStatusCode(row.statusCode)), row.result)
            << row.statusCode;
}

TEST(StatusCodeTranslation, PlatformTable)
{
    for (const Row& row : kPlatformTranslations)
        EXPECT_EQ(static_cast<uint32_t>(translateStatusCode(row.statusCode)), row.result)
            << row.statusCode;
}

// Zero is not among these rows, since the platform table lists it as S_OK.
TEST(StatusCodeTranslation, EveryOtherCodeIsAFailure)
{
    for (const Row& row : kUnlistedRows)
        EXPECT_EQ(static_cast<uint32_t>(translateStatusCode(row.statusCode)), row.result)
            << row.statusCode;
}

// Translates as the expert does, through the guard of a host operation.
class TranslatingExpert : public confixcpp::testing::StubExpert {
public:
    // Anything but a qverr::Exception leaves this override as a throw, so the caller has to be
    // ready to catch it.
    int32_t translateException() override { return translateStatusException(); }
};

template <typename Body> int32_t guarded(confixcpp::Expert& expert, Body body)
{
    try {
        body();
        return S_OK;
    } catch (...) {
        // This call must stay inside the handler: translateStatusException uses a bare throw,
        // which ends the process when no exception is in flight.
        return confixcpp::toResult(&expert);
    }
}

TEST(StatusCodeTranslation, AtTheHostBoundaryAStatusExceptionAnswersItsTranslation)
{
    // For example, -388804 is found in the driver table and gives E_NOTIMPL (0x80004001), while
    // -388820 misses both tables and gives E_FAIL. The sign counts: 388801 matches no row.
    const Row kThrown[] = {
        {-388804, 0x80004001}, {-388830, 0x80070057}, {-388820, 0x80004005},
        {-52006, 0x80040375},  {-52000, 0x8007000E},  {-52005, 0x80004005},
        {-388801, 0x80004005}, {-388802, 0x80070057}, {388801, 0x80004005},
    };
    TranslatingExpert expert;
    for (const Row& row : kThrown) {
        const int32_t result = guarded(
            expert, [&] { throw qverr::Exception(row.statusCode, QVERR_SITE_WITHOUT_CONSTANT()); });
        EXPECT_EQ(static_cast<uint32_t>(result), row.result) << row.statusCode;
    }
}

TEST(StatusCodeTranslation, OtherExceptionsLeaveTheExpertForTheGuard)
{
    TranslatingExpert expert;
    EXPECT_EQ(guarded(expert, [] { CONFIXCPP_THROW(confixcpp::ItemNotExistException); }),
              CX_E_ITEM_NOT_EXIST);
    EXPECT_EQ(guarded(expert, [] { throw std::bad_alloc(); }), E_OUTOFMEMORY);
    EXPECT_EQ(guarded(expert, [] { throw std::logic_error("x"); }), E_FAIL);
    EXPECT_EQ(guarded(expert, [] { confixcpp::throwResult(CX_E_NOT_FOUND); }), CX_E_NOT_FOUND);
    // A char has no std::exception base, so this covers throws that a handler for that type would
    // miss.
    EXPECT_EQ(guarded(expert, [] { throw 'x'; }), E_FAIL);
}

} // namespace
