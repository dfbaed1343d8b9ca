/*
 * Checks when a status turns into an exception and who holds the text afterwards. failingCall
 * plays the outside library, setting a code and adding a member; throwIfError then throws for the
 * negative codes used here, unless another exception is unwinding. Both a LocalStatus and a record
 * supplied by the caller are covered.
 */
#include "status/local_status.h"

#include "status/json_cursor.h"
#include "status/platform_codes.h"
#include "status/testing/foreign_record.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using qverr::LocalStatus;

constexpr int32_t kCabledPcieErrNoDevice = -388839;

// What an outside library does with the record it receives: set a code, add members.
void failingCall(qverr::Status* status, int32_t code)
{
    status->code = code;
    qverr::JsonCursor cursor(*status);
    cursor.addString("reason", "no device");
}

TEST(LocalStatus, ThrowsAnErrorThatTookTheStatusOver)
{
    try {
        LocalStatus status;
        failingCall(status.pointer(), kCabledPcieErrNoDevice);
        const char* const buffer = status.status().text;
        try {
            status.throwIfError();
            ADD_FAILURE() << "no exception";
        } catch (const qverr::Exception& e) {
            EXPECT_EQ(e.code(), kCabledPcieErrNoDevice);
            // Compares pointers, not contents: the exception holds the very buffer the status had.
            EXPECT_EQ(e.what(), buffer);
            EXPECT_STREQ(e.what(), R"({"reason":"no device"})");
            EXPECT_EQ(status.status().text, nullptr);
            // Rethrown so that the outer handler sees the exception after the status is destroyed.
            throw;
        }
    } catch (const qverr::Exception& e) {
        // Still intact after the local status went out of scope.
        EXPECT_STREQ(e.what(), R"({"reason":"no device"})");
    }
}

TEST(LocalStatus, SuccessAndWarningsDoNotThrow)
{
    // Codes from zero up are not errors, even with members in the text.
    for (const int32_t code : {0, 1, 0x7FFFFFFF}) {
        LocalStatus status;
        failingCall(status.pointer(), code);
        EXPECT_NO_THROW(status.throwIfError()) << code;
        EXPECT_EQ(status.status().code, code);
    }
}

// Checks its status on the way out, as a wrapper's cleanup would.
struct CheckedOnExit {
    LocalStatus status;
    // Destructors are noexcept by default, so without noexcept(false) a throw from here would end
    // the process.
    ~CheckedOnExit() noexcept(false) { status.throwIfError(); }
};

TEST(LocalStatus, StaysQuietWhileAnotherExceptionUnwinds)
{
    try {
        CheckedOnExit cleanup;
        failingCall(cleanup.status.pointer(), qverr::qvplaterr_invalidParameter);
        // cleanup is destroyed while this exception is in flight, so std::uncaught_exceptions() is
        // 1 and its own error stays unthrown.
        throw std::runtime_error("first");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first");
    }
}

TEST(LocalStatus, ThrowsACallerSuppliedStatus)
{
    qverr::testing::ForeignRecord record(qverr::testing::validBuffer(R"({"library":"qvqpxi"})", 32),
                                         32, true, -52005);
    try {
        qverr::throwIfError(record.status);
        ADD_FAILURE() << "no exception";
    } catch (const qverr::Exception& e) {
        EXPECT_EQ(e.code(), -52005);
        EXPECT_STREQ(e.what(), R"({"library":"qvqpxi"})");
    }
    // Set by hand, so the check does not rest on the code the takeover left.
    record.status.code = 0;
    EXPECT_NO_THROW(qverr::throwIfError(record.status));
}

} // namespace
