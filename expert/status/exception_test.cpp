/*
 * Checks that an exception carries its code and JSON text from the place of the error to the
 * handler, and which record holds the text buffer along the way. Where a takeover is expected, the
 * tests compare buffer addresses, so that a copy with equal contents would fail them. For a
 * foreign record and for missing text they compare contents.
 */
#include "status/exception.h"

#include "status/local_status.h"
#include "status/testing/foreign_record.h"

#include "failing_allocator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace {

using qverr::Exception;
using qverr::ExceptionBase;
using qverr::LocalStatus;
using qverr::testing::ForeignRecord;
using qverr::testing::validBuffer;

constexpr int32_t kKylManErrSoftwareFault = -388801;
#define QV_TEST_COMPOSED_CODE (-388830 - 2)

TEST(Exception, ThrowMacroRecordsTheSiteAndTheExpression)
{
    int line = 0;
    try {
        // Has to stay directly above the throw, because __LINE__ + 1 is the line the site is
        // expected to record.
        line = __LINE__ + 1;
        QVERR_THROW(kKylManErrSoftwareFault);
    } catch (const Exception& e) {
        EXPECT_EQ(e.code(), kKylManErrSoftwareFault);
        EXPECT_EQ(std::string(e.what()),
                  R"({"error_constant":"kKylManErrSoftwareFault","file":"expert/status/)"
                  R"(exception_test.cpp","line":)" +
                      std::to_string(line) + R"(,"component":"qvkylcfe"})");
    }

    // A code written as a macro is named by its expansion.
    try {
        QVERR_THROW(QV_TEST_COMPOSED_CODE);
    } catch (const Exception& e) {
        EXPECT_EQ(e.code(), -388832);
        EXPECT_NE(std::string(e.what()).find(R"x("error_constant":"(-388830 - 2)")x"),
                  std::string::npos)
            << e.what();
    }
}

TEST(Exception, WhatIsTheSameThroughEitherBase)
{
    try {
        QVERR_THROW(kKylManErrSoftwareFault);
    } catch (const std::exception& e) {
        // Both types are bases of Exception, so the cast can cross from one to the other at run
        // time.
        const auto* asBase = dynamic_cast<const ExceptionBase*>(&e);
        ASSERT_NE(asBase, nullptr);
        EXPECT_EQ(asBase->what(), e.what());
        EXPECT_EQ(asBase->status().text, e.what());
    }
}

TEST(Exception, TakesAStatusOver)
{
    LocalStatus status;
    status.status().set(kKylManErrSoftwareFault, QVERR_SITE(kKylManErrSoftwareFault));
    const char* const buffer = status.status().text;

    const Exception e(status.status());
    EXPECT_EQ(e.code(), kKylManErrSoftwareFault);
    EXPECT_EQ(e.what(), buffer);
    EXPECT_EQ(status.status().text, nullptr);
}

TEST(Exception, CopyAndMoveTakeTheTextOver)
{
    const Exception original(kKylManErrSoftwareFault, QVERR_SITE(kKylManErrSoftwareFault));
    const char* const buffer = original.what();
    ASSERT_NE(*buffer, '\0');

    Exception copy(original);
    EXPECT_EQ(copy.what(), buffer);
    EXPECT_EQ(copy.code(), kKylManErrSoftwareFault);
    EXPECT_STREQ(original.what(), "");
    EXPECT_EQ(original.code(), kKylManErrSoftwareFault);

    const Exception moved(std::move(copy));
    EXPECT_EQ(moved.what(), buffer);
    // Reading the moved-from object is intended: the takeover leaves it usable, with an empty
    // text.
    EXPECT_STREQ(copy.what(), "");
}

TEST(Exception, CopiesTheTextOfAForeignRecord)
{
    // The text has 13 characters, so in 20 bytes its NUL is at 13, bytes 14 to 18 are zero and the
    // end mark is byte 19.
    ForeignRecord record(validBuffer(R"({"outside":1})", 20), 20, true, -52005);
    const Exception e(record.status);
    EXPECT_EQ(e.code(), -52005);
    EXPECT_STREQ(e.what(), R"({"outside":1})");
    // The outside library's buffer stays with its record, which frees it through its own heap.
    EXPECT_NE(record.status.text, nullptr);

    const Exception copy(e);
    EXPECT_STREQ(copy.what(), R"({"outside":1})");
}

TEST(Exception, WhatIsEmptyWithoutReadableText)
{
    // A status that took its code without a text gives the exception an empty object; when not
    // even that can be made, there is no text to show.
    LocalStatus fresh;
    fresh.status().code = -1;
    const Exception emptyObject(fresh.status());
    EXPECT_STREQ(emptyObject.what(), "{}");
    std::optional<Exception> noText;
    {
        // The optional lets the exception be built while allocation fails and outlive this scope,
        // so the checks below run with allocation working again.
        const qvtest::ScopedAllocationFailure failure(0);
        noText.emplace(fresh.status());
    }
    EXPECT_EQ(noText->code(), -1);
    EXPECT_STREQ(noText->what(), "");

    // Taken over as it is (same reallocate), but never read past its buffer.
    ForeignRecord unterminated("{\"no end", 8, false, -1);
    // The eight characters fill all 8 bytes, which leaves no NUL, and the last byte is 'd' instead
    // of the end mark, so what() answers an empty text.
    const Exception broken(unterminated.status);
    EXPECT_EQ(unterminated.status.text, nullptr);
    EXPECT_STREQ(broken.what(), "");
}

TEST(Exception, CaughtAsStdException)
{
    // Exception has each base just once, so a handler for either one matches without ambiguity.
    EXPECT_THROW(QVERR_THROW(kKylManErrSoftwareFault), std::exception);
    EXPECT_THROW(QVERR_THROW(kKylManErrSoftwareFault), ExceptionBase);
}

} // namespace
