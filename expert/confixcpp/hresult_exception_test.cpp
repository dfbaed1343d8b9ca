/*
 * Checks that a thrown exception keeps its result code and site text through throwing, copying and
 * rethrowing, and that failed allocation costs only the text. Buffer addresses are compared as
 * well as contents, to tell a handed-over text from a duplicate.
 */
#include "confixcpp/hresult_exception.h"

#include "confixcpp/exceptions.h"
#include "failing_allocator.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>

namespace {

using confixcpp::HResultException;
using confixcpp::NotImplException;

TEST(HResultException, CarriesACodeFromElsewhereWithItsSite)
{
    int line = 0;
    try {
        // The site records the line of the throw itself, so the throw must stay directly below
        // this assignment.
        line = __LINE__ + 1;
        CONFIXCPP_THROW_RESULT(E_ACCESSDENIED);
    } catch (const HResultException& e) {
        EXPECT_EQ(e.code(), E_ACCESSDENIED);
        EXPECT_EQ(e.status().code, E_ACCESSDENIED);
        EXPECT_EQ(std::string(e.statusText()),
                  R"({"file":"expert/confixcpp/hresult_exception_test.cpp","line":)" +
                      std::to_string(line) + R"(,"component":"qvkylcfe"})");
        EXPECT_STREQ(e.what(), "");
    }
}

TEST(HResultException, CopyTakesTheStatusTextOver)
{
    const NotImplException original(QVERR_SITE_WITHOUT_CONSTANT());
    const char* const buffer = original.statusText();
    ASSERT_NE(*buffer, '\0');

    const NotImplException copy(original);
    EXPECT_EQ(copy.statusText(), buffer);
    EXPECT_EQ(copy.code(), E_NOTIMPL);
    EXPECT_STREQ(copy.what(), "");
    // The source keeps its code and answers an empty text, never null.
    EXPECT_EQ(original.code(), E_NOTIMPL);
    EXPECT_STREQ(original.statusText(), "");

    // Held in an exception_ptr and rethrown, the exception still has its text.
    const std::exception_ptr held = std::make_exception_ptr(copy);
    // Making the exception_ptr copied the exception again, so the buffer has gone from original to
    // copy to the held one; its unchanged address shows the text was never duplicated.
    try {
        std::rethrow_exception(held);
    } catch (const HResultException& e) {
        EXPECT_EQ(e.code(), E_NOTIMPL);
        EXPECT_EQ(e.statusText(), buffer);
    }
}

TEST(HResultException, OutOfMemoryKeepsTheCodeWithAnEmptyText)
{
    qvtest::ScopedAllocationFailure failure(0);
    const NotImplException e(QVERR_SITE_WITHOUT_CONSTANT());
    // Proves an allocation was really refused, so the empty text below is not accidental.
    EXPECT_TRUE(failure.failed());
    EXPECT_EQ(e.code(), E_NOTIMPL);
    EXPECT_STREQ(e.statusText(), "");
}

} // namespace
