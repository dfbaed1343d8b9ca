/*
 * Pins the status record: which codes it takes, the JSON text it writes, the sizes and byte layout
 * of its buffer, and how text moves between records. LocalStatus objects exercise the library's
 * own buffers, while ForeignRecord supplies hand-made bytes, capacities and a different
 * reallocate, as an outside library might. Many tests finish with expectInvariant, because later
 * insertions rely on the layout it checks. The out-of-memory tests run one operation repeatedly
 * under a failing allocator and copy its result out, so that the checks happen after the allocator
 * works again.
 */
#include "status/status.h"

#include "status/local_status.h"
#include "status/testing/foreign_record.h"

#include "failing_allocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using qverr::LocalStatus;
using qverr::Status;
using qverr::testing::foreignReallocate;
using qverr::testing::ForeignRecord;
using qverr::testing::validBuffer;

constexpr int32_t kWarning = 7;
constexpr int32_t kFirstError = -388830;
// Greater than the first error, so keeping the first one cannot be explained by comparing sizes.
constexpr int32_t kSecondError = -52005;

// The constant's name is plain text here: set writes it whatever code is passed beside it, so
// warnings set with this site also say kFirstError.
const qverr::SiteRecord kSite{"expert/status/place.cpp", 42, "qvkylcfe", "kFirstError"};

std::string textOf(const Status& status)
{
    // A missing text reads as an empty string, which no valid text equals, since even an object
    // without members is "{}".
    return status.text != nullptr ? status.text : "";
}

// The buffer invariant: NUL-terminated text, zeros after it, 'J' in the last byte.
void expectInvariant(const Status& status)
{
    // The fatal checks return from this helper only; the calling test goes on after them.
    ASSERT_NE(status.text, nullptr);
    ASSERT_GE(status.capacity, 2u);
    EXPECT_EQ(status.text[status.capacity - 1], 'J');
    const std::size_t length = std::strlen(status.text);
    // The NUL has to come before the end mark. In a 512-byte buffer holding "{}", bytes 2 to 510
    // are zero and byte 511 is the mark.
    ASSERT_LT(length, status.capacity - 1);
    for (std::size_t i = length; i + 1 < status.capacity; ++i)
        ASSERT_EQ(status.text[i], '\0') << "byte " << i;
}

TEST(StatusPrecedence, FirstErrorWinsAndWarningsGiveWay)
{
    struct Case {
        int32_t held;
        int32_t offered;
        bool taken;
    };
    // Zero is never taken, a warning replaces only zero, and an error replaces anything but
    // another error.
    const Case kCases[] = {
        {0, 0, false},
        {0, kWarning, true},
        {0, kFirstError, true},
        {kWarning, 0, false},
        {kWarning, kWarning + 1, false},
        {kWarning, kFirstError, true},
        {kFirstError, 0, false},
        {kFirstError, kWarning, false},
        {kFirstError, kSecondError, false},
    };
    for (const Case& c : kCases) {
        LocalStatus status;
        // The held code is written directly, so each row starts from it without passing through
        // the rule under test.
        status.status().code = c.held;
        EXPECT_EQ(status.status().set(c.offered, kSite), c.taken) << c.held << " " << c.offered;
        EXPECT_EQ(status.status().code, c.taken ? c.offered : c.held);

        // The same row again through merge, which must decide exactly as set does.
        LocalStatus source;
        source.status().code = c.offered;
        LocalStatus target;
        target.status().code = c.held;
        EXPECT_EQ(target.status().merge(source.status()), c.taken) << c.held << " " << c.offered;
        EXPECT_EQ(target.status().code, c.taken ? c.offered : c.held);
    }
}

TEST(StatusSet, ErrorReplacesWarningAndSecondErrorIsIgnored)
{
    LocalStatus status;
    const qverr::SiteRecord warningSite{"warn.cpp", 1, "qvkylcfe", "kWarning"};
    const qverr::SiteRecord secondSite{"second.cpp", 3, "qvkylcfe", "kSecondError"};

    EXPECT_TRUE(status.status().set(kWarning, warningSite));
    EXPECT_EQ(textOf(status.status()),
              R"({"error_constant":"kWarning","file":"warn.cpp","line":1,"component":"qvkylcfe"})");

    // The whole text is replaced, not extended: no member of the warning's site may remain in the
    // expected string.
    EXPECT_TRUE(status.status().set(kFirstError, kSite));
    const std::string firstText = R"({"error_constant":"kFirstError","file":"expert/status/)"
                                  R"(place.cpp","line":42,"component":"qvkylcfe"})";
    EXPECT_EQ(status.status().code, kFirstError);
    EXPECT_EQ(textOf(status.status()), firstText);

    // A refused set leaves the text as well as the code, so the status still tells where the first
    // error arose.
    EXPECT_FALSE(status.status().set(kSecondError, secondSite));
    EXPECT_EQ(status.status().code, kFirstError);
    EXPECT_EQ(textOf(status.status()), firstText);
    expectInvariant(status.status());
}

TEST(StatusSet, LeavesOutWhatTheSiteDoesNotName)
{
    LocalStatus status;
    // With a null constant and a null component only two members are left, and the negative line
    // checks that the number is written as signed.
    const qverr::SiteRecord site{"a.cpp", -3, nullptr, nullptr};
    status.status().set(kFirstError, site);
    EXPECT_EQ(textOf(status.status()), R"({"file":"a.cpp","line":-3})");
}

TEST(StatusSet, SiteMacroNamesTheCodeExpression)
{
    LocalStatus status;
    // The macro records the source text of its argument, so the member must read l_Status and not
    // the constant or the number behind it.
    const int32_t l_Status = kFirstError;
    // The macro must stay on the line right after this one, or the expected number is wrong.
    const int line = __LINE__ + 1;
    EXPECT_TRUE(QVERR_SET(status.status(), l_Status));
    const std::string text = textOf(status.status());
    EXPECT_NE(text.find(R"("error_constant":"l_Status")"), std::string::npos) << text;
    // The search starts at the file's own name, because the path in front of it depends on how the
    // build names the source.
    EXPECT_NE(text.find(R"(status_test.cpp","line":)" + std::to_string(line) + ","),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(R"("component":"qvkylcfe"})"), std::string::npos) << text;
}

TEST(DefaultReallocate, SizesAre512ThenPowersOfTwo)
{
    struct Case {
        uint32_t asked;
        uint32_t capacity;
    };
    // 512 is the smallest buffer and a request equal to a size is met exactly: 512 stays 512 while
    // 513 doubles to 1024. 70000 passes 65536 and so ends at 131072.
    const Case kCases[] = {{1, 512},     {512, 512},   {513, 1024},
                           {1024, 1024}, {1025, 2048}, {70000, 131072}};
    for (const Case& c : kCases) {
        LocalStatus status;
        ASSERT_TRUE(qverr::defaultReallocate(status.pointer(), c.asked));
        EXPECT_EQ(status.status().capacity, c.capacity) << c.asked;
        // A first buffer is never left blank; it starts as an empty object.
        EXPECT_EQ(textOf(status.status()), "{}");
        expectInvariant(status.status());
    }
}

TEST(DefaultReallocate, KeepsTextWhenGrowingAndIgnoresSmallerRequests)
{
    LocalStatus status;
    ASSERT_NE(status.status().resetText(R"({"a":1})"), nullptr);
    char* const first = status.status().text;
    // 300 fits the 512 bytes already held, so the pointer must stay the same and nothing is
    // copied.
    EXPECT_TRUE(qverr::defaultReallocate(status.pointer(), 300));
    EXPECT_EQ(status.status().text, first);
    EXPECT_EQ(status.status().capacity, 512u);

    // 600 does not fit, so a 1024-byte buffer is made and the old text is copied into it before
    // the old buffer is freed.
    EXPECT_TRUE(qverr::defaultReallocate(status.pointer(), 600));
    EXPECT_EQ(status.status().capacity, 1024u);
    EXPECT_EQ(textOf(status.status()), R"({"a":1})");
    expectInvariant(status.status());

    EXPECT_TRUE(qverr::defaultReallocate(status.pointer(), 0));
    EXPECT_EQ(status.status().text, nullptr);
    EXPECT_EQ(status.status().capacity, 0u);
}

TEST(DefaultReallocate, RefusesMoreThanTheLimitAndSurvivesFailure)
{
    LocalStatus status;
    ASSERT_NE(status.status().resetText(R"({"a":1})"), nullptr);
    char* const first = status.status().text;
    // One more than the limit of 0x7FFFFFFF. The limit also keeps the doubling of the size from
    // wrapping to zero, which would never reach a larger request.
    EXPECT_FALSE(qverr::defaultReallocate(status.pointer(), 0x80000000u));
    {
        qvtest::ScopedAllocationFailure failure(0);
        EXPECT_FALSE(qverr::defaultReallocate(status.pointer(), 4096));
    }
    // The old buffer is freed only once a new one has been filled, so both refusals leave pointer,
    // capacity and text as they were.
    EXPECT_EQ(status.status().text, first);
    EXPECT_EQ(status.status().capacity, 512u);
    EXPECT_EQ(textOf(status.status()), R"({"a":1})");
}

TEST(DefaultReallocate, ReadsABrokenOldBufferOnlyInsideItsCapacity)
{
    // No NUL anywhere: the growth copies what the capacity covers and terminates it.
    ForeignRecord record("{\"abc", 5);
    ASSERT_TRUE(qverr::defaultReallocate(&record.status, 100));
    EXPECT_EQ(textOf(record.status), "{\"abc");
    expectInvariant(record.status);

    // A capacity of 0 means that not one byte of the old text may be read, so the new buffer
    // starts as "{}" although the bytes look valid.
    ForeignRecord noCapacity("{\"a\":1}", 0);
    ASSERT_TRUE(qverr::defaultReallocate(&noCapacity.status, 100));
    EXPECT_EQ(textOf(noCapacity.status), "{}");
}

TEST(StatusResetText, ReplacesTheTextAndAnswersItsLastCharacter)
{
    LocalStatus status;
    char* last = status.status().resetText(R"({"x":"y"})");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(*last, '}');
    // The text has 9 characters, so its last one is at offset 8. The answer points at the last
    // character, not at the NUL behind it.
    EXPECT_EQ(last, status.status().text + 8);

    last = status.status().resetText();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(textOf(status.status()), "{}");
    EXPECT_EQ(last, status.status().text + 1);
    expectInvariant(status.status());

    // 702 characters plus room for the NUL and the end mark need 704 bytes, which takes the buffer
    // from 512 to 1024.
    const std::string longText = "[" + std::string(700, '1') + "]";
    ASSERT_NE(status.status().resetText(longText.c_str()), nullptr);
    EXPECT_EQ(status.status().capacity, 1024u);
    EXPECT_EQ(textOf(status.status()), longText);
    expectInvariant(status.status());
}

TEST(StatusResetText, AnswersNullWhenTheBufferCannotGrow)
{
    LocalStatus status;
    // The status has no buffer yet, so even "{}" needs an allocation, and its failure leaves the
    // text null.
    qvtest::ScopedAllocationFailure failure(0);
    EXPECT_EQ(status.status().resetText(), nullptr);
    EXPECT_EQ(status.status().text, nullptr);
}

TEST(StatusInsertionPoint, FindsTheTopLevelClosingCharacter)
{
    LocalStatus fresh;
    // Asking for 10 bytes needs 12, so a status without text gets its first buffer, with "{}" in
    // it.
    char* point = fresh.status().insertionPoint(10);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(textOf(fresh.status()), "{}");
    EXPECT_EQ(point, fresh.status().text + 1);
    EXPECT_EQ(fresh.status().capacity, 512u);

    LocalStatus array;
    // Offset 15 is the outer bracket. The scan must pass over the inner bracket at 13 and the
    // brace at 14, and must not stop at the blank that follows.
    array.status().resetText(R"( [1, {"a": [2]}] )");
    point = array.status().insertionPoint(0);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point, array.status().text + 15);
    EXPECT_EQ(*point, ']');
}

TEST(StatusInsertionPoint, GrowsToTheRequestKeepingTheText)
{
    LocalStatus status;
    status.status().resetText(R"({"a":1})");
    // 1022 + 2 is exactly 1024, the largest request this size can meet; one byte more would double
    // the buffer.
    char* point = status.status().insertionPoint(1022);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(status.status().capacity, 1024u);
    EXPECT_EQ(point, status.status().text + 6);
    EXPECT_EQ(textOf(status.status()), R"({"a":1})");

    qvtest::ScopedAllocationFailure failure(0);
    // A failed growth gives no insertion point, even though the text already held is valid.
    EXPECT_EQ(status.status().insertionPoint(4000), nullptr);
    EXPECT_EQ(status.status().capacity, 1024u);
}

// Records an outside library may hand back: none of them gets an insertion point, nothing is
// read or written outside the bytes the record really holds, and the buffer is left as it was.
TEST(StatusInsertionPoint, RefusesRecordsThatBreakTheBufferRule)
{
    struct Case {
        const char* what;
        std::string bytes;
        uint32_t capacity;
        bool nullText;
    };
    // 16 bytes: "{}", zeros up to byte 14 and the mark in byte 15. The next two strings each break
    // one rule of this layout.
    const std::string valid = validBuffer("{}", 16);
    std::string garbageAfterNul = valid;
    garbageAfterNul[8] = 'x';
    std::string noMark = valid;
    noMark.back() = '\0';
    // Most rows break the layout. The malformed text keeps it and is refused later, by the scan
    // for the closing character. Explicit lengths keep the zero bytes inside the strings, which a
    // plain literal would cut off.
    const Case kCases[] = {
        {"no capacity", valid, 0, false},
        {"one byte", valid, 1, false},
        {"capacity cut before the mark", valid, 10, false},
        {"no NUL", std::string("{}{}{}{}J"), 9, false},
        {"NUL only in the mark's place", std::string("{}{}{}{}\0", 9), 9, false},
        {"bytes after the NUL", garbageAfterNul, 16, false},
        {"no end mark", noMark, 16, false},
        {"capacity with no text", "", 512, true},
        {"malformed text", validBuffer("{\"a\":}", 16), 16, false},
        {"random bytes", std::string("\xff\x00\x7b\x22\x00\x4a", 6), 6, false},
    };
    for (const Case& c : kCases) {
        // Each row runs with both kinds of record, since the refusal must not depend on whose
        // reallocate is set.
        for (const bool foreignHeap : {false, true}) {
            ForeignRecord record(c.bytes, c.capacity, foreignHeap, kFirstError, c.nullText);
            // Taken by length and not as a C string, so that bytes behind a NUL are compared too.
            const std::string before =
                c.nullText ? "" : std::string(record.status.text, record.status.capacity);
            EXPECT_EQ(record.status.insertionPoint(8), nullptr) << c.what;
            // The null check is needed for the row with a capacity but no text.
            const std::string after = record.status.text == nullptr
                                          ? ""
                                          : std::string(record.status.text, record.status.capacity);
            EXPECT_EQ(after, before) << c.what;
        }
    }
}

TEST(StatusMerge, SameReallocateTakesTheBufferOver)
{
    LocalStatus source;
    source.status().set(kFirstError, kSite);
    char* const buffer = source.status().text;
    const std::string text = textOf(source.status());

    LocalStatus target;
    // Gives the target a buffer of its own, which takeOver must release before it adopts the
    // source's.
    target.status().set(kWarning, kSite);
    EXPECT_TRUE(target.status().merge(source.status()));
    EXPECT_EQ(target.status().code, kFirstError);
    // The pointer itself moves. The source has to lose it, or both records would free the same
    // buffer.
    EXPECT_EQ(target.status().text, buffer);
    EXPECT_EQ(textOf(target.status()), text);
    EXPECT_EQ(source.status().text, nullptr);
    EXPECT_EQ(source.status().capacity, 0u);
}

TEST(StatusMerge, DifferentReallocateCopiesTheText)
{
    // The two records use different reallocate functions, so neither could free the other's buffer
    // and the text has to be copied.
    ForeignRecord source(validBuffer(R"({"from":"outside"})", 40), 40, true, kFirstError);
    LocalStatus target;
    EXPECT_TRUE(target.status().merge(source.status));
    EXPECT_EQ(target.status().code, kFirstError);
    EXPECT_NE(target.status().text, source.status.text);
    EXPECT_EQ(textOf(target.status()), R"({"from":"outside"})");
    EXPECT_EQ(textOf(source.status), R"({"from":"outside"})");
    expectInvariant(target.status());

    // And the other way: a record of the outside library takes a copy of ours.
    ForeignRecord outside("", 0, true, 0, true);
    EXPECT_TRUE(outside.status.merge(target.status()));
    // 18 characters plus 2 make 20. The outside record grows through its own reallocate, so the
    // 512-byte minimum of this library does not apply.
    EXPECT_EQ(outside.status.capacity, 20u);
    EXPECT_EQ(textOf(outside.status), R"({"from":"outside"})");
    // Our record keeps its text, because a copy takes nothing from the source.
    EXPECT_NE(target.status().text, nullptr);
}

TEST(StatusMerge, NotTakenLeavesBothTexts)
{
    LocalStatus source;
    source.status().set(kSecondError, kSite);
    LocalStatus target;
    target.status().set(kFirstError, kSite);
    char* const ownBuffer = target.status().text;
    EXPECT_FALSE(target.status().merge(source.status()));
    EXPECT_EQ(target.status().text, ownBuffer);
    EXPECT_NE(source.status().text, nullptr);
    // Merging a record with itself is refused too, as one error never replaces another.
    EXPECT_FALSE(target.status().merge(target.status()));
}

// A source that took its code without a text (as an outside library may hand it back) still
// leaves the target an empty object, never the target's old text and never no text at all.
TEST(StatusMerge, SourceWithoutTextLeavesAnEmptyObject)
{
    struct Case {
        const char* what;
        bool foreignSource;
        bool targetHadText;
    };
    // The two ways lead to "{}" differently. With the same reallocate the target adopts a null
    // text and merge then creates the object; with another one takeOver resets the text first and
    // finds nothing to copy.
    const Case kCases[] = {
        {"same reallocate, fresh target", false, false},
        {"same reallocate, target with a warning's text", false, true},
        {"other reallocate, fresh target", true, false},
        {"other reallocate, target with a warning's text", true, true},
    };
    for (const Case& c : kCases) {
        ForeignRecord source("", 0, c.foreignSource, kFirstError, true);
        LocalStatus target;
        // The warning's text must be gone afterwards, as it would describe a code that is no
        // longer held.
        if (c.targetHadText) target.status().set(kWarning, kSite);
        EXPECT_TRUE(target.status().merge(source.status)) << c.what;
        EXPECT_EQ(target.status().code, kFirstError) << c.what;
        ASSERT_NE(target.status().text, nullptr) << c.what;
        EXPECT_EQ(textOf(target.status()), "{}") << c.what;
        expectInvariant(target.status());
    }
}

TEST(StatusMerge, CopiesABrokenForeignTextOnlyInsideItsBuffer)
{
    // All 14 bytes are text and no NUL follows, so the copy has to stop at the capacity.
    ForeignRecord source("{\"unterminated", 14, true, kFirstError);
    LocalStatus target;
    EXPECT_TRUE(target.status().merge(source.status));
    EXPECT_EQ(textOf(target.status()), "{\"unterminated");
    expectInvariant(target.status());
    // Copied or not, a malformed text gets no new members.
    EXPECT_EQ(target.status().insertionPoint(0), nullptr);
}

TEST(StatusSet, RewritesABrokenRecordInsideItsBuffer)
{
    // 600 bytes without a NUL or an end mark. The reset needs only 4 of them, so it rewrites the
    // buffer in place, which restores the layout before members are added.
    ForeignRecord record(std::string(600, 'x'), 600, true, kWarning);
    EXPECT_TRUE(record.status.set(kFirstError, kSite));
    EXPECT_EQ(record.status.capacity, 600u);
    EXPECT_NE(textOf(record.status).find(R"("line":42)"), std::string::npos);
    expectInvariant(record.status);
}

// Out of memory a taken code stays, with "{}" plus whole members or no text at all. The checks
// run after each attempt, outside the reach of the failing allocator.
TEST(StatusSet, KeepsTheCodeWhenTheTextCannotBeMade)
{
    // Longer than the first 512-byte buffer, so the text must grow midway. A failure there leaves
    // only the member written before the file; the line and the component are not added after it.
    const std::string longFile(900, 'f');
    const qverr::SiteRecord site{longFile.c_str(), 5, "qvkylcfe", "kFirstError"};
    const std::string full = R"({"error_constant":"kFirstError","file":")" + longFile +
                             R"(","line":5,"component":"qvkylcfe"})";
    const std::string partial = R"({"error_constant":"kFirstError"})";
    int32_t code = 0;
    std::string text;
    // Room is reserved beforehand, so that copying the text out below needs no allocation while
    // requests are being refused.
    text.reserve(full.size());
    qvtest::forEachAllocationFailure(
        [&] {
            LocalStatus status;
            EXPECT_TRUE(status.status().set(kFirstError, site));
            code = status.status().code;
            // Copied before the status goes out of scope and takes its buffer with it.
            text.assign(status.status().text != nullptr ? status.status().text : "");
        },
        [&](bool refused) {
            EXPECT_EQ(code, kFirstError);
            if (refused)
                EXPECT_TRUE(text.empty() || text == partial) << text;
            else
                EXPECT_EQ(text, full);
        });
}

TEST(StatusMerge, KeepsTheCodeWhenTheCopyCannotBeMade)
{
    // Built once, outside the attempts. Copying leaves the source as it was, so each attempt can
    // merge from it again.
    ForeignRecord source(validBuffer(R"({"from":"outside"})", 40), 40, true, kFirstError);
    int32_t code = 0;
    std::string text;
    text.reserve(64);
    qvtest::forEachAllocationFailure(
        [&] {
            LocalStatus target;
            EXPECT_TRUE(target.status().merge(source.status));
            code = target.status().code;
            text.assign(target.status().text != nullptr ? target.status().text : "");
        },
        [&](bool refused) {
            EXPECT_EQ(code, kFirstError);
            // Nothing partial may appear: the text is either the full copy or absent, although the
            // reset, the copy and the last step of merge each ask for a buffer.
            EXPECT_EQ(text, refused ? "" : R"({"from":"outside"})");
        });
}

TEST(StatusRelease, FreesTheTextThroughReallocate)
{
    ForeignRecord record(validBuffer("{}", 8), 8, true);
    record.status.release();
    EXPECT_EQ(record.status.text, nullptr);
    EXPECT_EQ(record.status.capacity, 0u);
    // With the text already null a second release does nothing.
    record.status.release();
}

TEST(StatusTerminatedText, IsNullUnlessTheTextEndsInsideItsBuffer)
{
    // Four bytes of text fill the whole buffer, so no NUL is found inside it.
    ForeignRecord unterminated("{}{}", 4);
    EXPECT_EQ(unterminated.status.terminatedText(), nullptr);
    ForeignRecord noCapacity(std::string("{}\0", 3), 0);
    EXPECT_EQ(noCapacity.status.terminatedText(), nullptr);
    // A NUL in the last byte is enough here. No end mark is required, so this accepts records that
    // insertionPoint refuses.
    ForeignRecord terminated(std::string("{}\0", 3), 3);
    EXPECT_STREQ(terminated.status.terminatedText(), "{}");
}

} // namespace
