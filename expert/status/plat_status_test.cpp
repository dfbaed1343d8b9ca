/*
 * Pins how platform records take codes, cut their texts, merge, turn into JSON statuses and
 * exceptions, and guard allocations. Most tests fill a record through set, hand it to one function
 * and compare the resulting code and site. Records marked with a structSize of 8 stand for the
 * small form; they are full objects in memory, so the tests can see that the members behind the
 * code stay untouched. Allocation failures are injected by scoped guards, which are opened only
 * after the records they test have been filled.
 */
#include "status/plat_status.h"

#include "status/local_status.h"
#include "status/platform_codes.h"

#include "failing_allocator.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using qverr::LocalStatus;
using qverr::tPlatStatus;

// The later error is numerically the greater of the two, so a test that keeps the first one shows
// that order of arrival decides, not size.
constexpr int32_t kError = -313325;
constexpr int32_t kLaterError = -52016;
constexpr int32_t kWarning = 3;

std::string textOf(const qverr::Status& status)
{
    return status.text != nullptr ? status.text : "";
}

TEST(PlatStatusSet, AppliesThePrecedenceRule)
{
    tPlatStatus plat;
    // Zero offered to a fresh record is not taken, so set answers false even though the code would
    // be the same.
    EXPECT_FALSE(plat.set(0, "qvkylcfe", "a.cpp", 1));
    EXPECT_TRUE(plat.set(kWarning, "qvkylcfe", "warn.cpp", 2));
    EXPECT_TRUE(plat.set(kError, "qvkylcfe", "first.cpp", 3));
    EXPECT_FALSE(plat.set(kLaterError, "other", "second.cpp", 4));
    EXPECT_EQ(plat.code, kError);
    EXPECT_STREQ(plat.file, "first.cpp");
    EXPECT_STREQ(plat.component, "qvkylcfe");
    EXPECT_EQ(plat.line, 3u);
}

TEST(PlatStatusSet, CutsLongComponentsAndFiles)
{
    const std::string head(49, 'h');
    const std::string tail(49, 't');
    struct Case {
        std::string file;
        std::string stored;
    };
    // The lengths are 0, 100, 101 and 150. At 100 the text is kept whole; at 101 the three middle
    // characters give way to two dots, which makes 100 again.
    const Case kCases[] = {
        {"", ""},
        {std::string(100, 'f'), std::string(100, 'f')},
        {head + "123" + tail, head + ".." + tail},
        {head + std::string(52, 'm') + tail, head + ".." + tail},
    };
    for (const Case& c : kCases) {
        tPlatStatus plat;
        ASSERT_TRUE(plat.set(kError, "twelve_chars", c.file.c_str(), 7));
        EXPECT_EQ(std::string(plat.file), c.stored) << c.file.size();
        // The array has 102 bytes for at most 100 characters, so the last two stay zero even for
        // the longest stored text.
        EXPECT_EQ(plat.file[100], '\0');
        EXPECT_EQ(plat.file[101], '\0');
        EXPECT_EQ(std::string(plat.component), "twelve_ch");
    }
    tPlatStatus plat;
    // 7 + 134 + 9 characters make 150, so the stored tail starts at 150 - 49 = 101.
    const std::string path = "expert/" + std::string(134, 'p') + "/long.cpp";
    ASSERT_EQ(path.size(), 150u);
    // A null component is stored as an empty one.
    plat.set(kError, nullptr, path.c_str(), 1);
    EXPECT_EQ(std::string(plat.file), path.substr(0, 49) + ".." + path.substr(150 - 49));
    EXPECT_STREQ(plat.component, "");
}

TEST(PlatStatusSet, ClearsTheContextAndStopsAtASmallRecord)
{
    tPlatStatus plat;
    plat.code = kWarning;
    plat.context[0] = 11;
    // Slot 9 lies behind the zero in slot 1 that ends the list, so this checks that all ten slots
    // are cleared and not just the list.
    plat.context[9] = 99;
    plat.set(kError, "qvkylcfe", "a.cpp", 1);
    for (const uint64_t value : plat.context)
        EXPECT_EQ(value, 0u);

    tPlatStatus small;
    // 8 bytes cover structSize and code, the two 4-byte members in front of the component.
    small.structSize = 8;
    EXPECT_TRUE(small.set(kError, "qvkylcfe", "a.cpp", 5));
    EXPECT_EQ(small.code, kError);
    EXPECT_STREQ(small.file, "");
    EXPECT_EQ(small.line, 0u);
}

TEST(PlatStatusMerge, CopiesTheSiteAndTheContextUpToAZero)
{
    tPlatStatus source;
    // Both texts are already cut when stored, to 9 and 100 characters, so merge must copy them
    // unchanged and not shorten them again.
    source.set(kError, "qvkylcfe_and_more", std::string(120, 'f').c_str(), 9);
    source.context[0] = 1;
    source.context[1] = 2;
    source.context[3] = 4; // after the zero that ends the list

    tPlatStatus target;
    // A stale value at the place where the source's list ends; merge has to clear it.
    target.context[2] = 77;
    EXPECT_TRUE(target.merge(source));
    EXPECT_EQ(target.code, kError);
    EXPECT_STREQ(target.component, source.component);
    EXPECT_STREQ(target.file, source.file);
    EXPECT_EQ(target.line, 9u);
    EXPECT_EQ(target.context[0], 1u);
    EXPECT_EQ(target.context[1], 2u);
    EXPECT_EQ(target.context[2], 0u);
    EXPECT_EQ(target.context[3], 0u);

    tPlatStatus later;
    later.set(kLaterError, "x", "y", 1);
    EXPECT_FALSE(target.merge(later));
    EXPECT_EQ(target.code, kError);
    // Merging a record into itself is refused by the precedence rule, before storeSite could clear
    // the arrays it would be reading from.
    EXPECT_FALSE(target.merge(target));

    tPlatStatus full;
    // With ten nonzero values there is no zero to end the list, so the copy must stop at the
    // array's size.
    for (uint64_t& value : source.context)
        value = 5;
    EXPECT_TRUE(full.merge(source));
    for (const uint64_t value : full.context)
        EXPECT_EQ(value, 5u);
}

TEST(PlatStatusMerge, ASmallSourceCarriesOnlyItsCode)
{
    tPlatStatus source;
    source.structSize = 8;
    source.code = kError;
    source.line = 55; // not part of a small record
    tPlatStatus target;
    EXPECT_TRUE(target.merge(source));
    EXPECT_EQ(target.code, kError);
    EXPECT_EQ(target.line, 0u);
    EXPECT_STREQ(target.file, "");
}

TEST(TakePlatStatus, WritesTheSiteMembers)
{
    struct Case {
        const char* component;
        const char* file;
        const char* text;
    };
    // The line is written only together with a file, so the third case has no line member although
    // 12 was set.
    const Case kCases[] = {
        {"qvkylcfe", "slot_path.cpp",
         R"({"file":"slot_path.cpp","line":12,"component":"qvkylcfe"})"},
        {"", "slot_path.cpp", R"({"file":"slot_path.cpp","line":12})"},
        {"qvkylcfe", "", R"({"component":"qvkylcfe"})"},
        {"", "", "{}"},
    };
    for (const Case& c : kCases) {
        tPlatStatus plat;
        plat.set(kError, c.component, c.file, 12);
        LocalStatus status;
        // Gives the status a text up front. Without it the last case would end with no text, since
        // takePlatStatus resets only a text that exists.
        status.status().resetText();
        EXPECT_TRUE(qverr::takePlatStatus(plat, status.status()));
        EXPECT_EQ(status.status().code, kError);
        EXPECT_EQ(textOf(status.status()), c.text);
    }
}

TEST(TakePlatStatus, ReplacesTheTextOfAWarningAndKeepsAnError)
{
    tPlatStatus plat;
    plat.set(kError, "qvkylcfe", "b.cpp", 2);

    LocalStatus warned;
    warned.status().set(kWarning, QVERR_SITE(kWarning));
    EXPECT_TRUE(qverr::takePlatStatus(plat, warned.status()));
    EXPECT_EQ(textOf(warned.status()), R"({"file":"b.cpp","line":2,"component":"qvkylcfe"})");

    LocalStatus failed;
    failed.status().set(kLaterError, QVERR_SITE(kLaterError));
    const std::string before = textOf(failed.status());
    // True here means that no growth failed, not that the code was taken; the earlier error and
    // its text stay.
    EXPECT_TRUE(qverr::takePlatStatus(plat, failed.status()));
    EXPECT_EQ(failed.status().code, kLaterError);
    EXPECT_EQ(textOf(failed.status()), before);

    tPlatStatus small;
    small.structSize = 8;
    small.code = kError;
    LocalStatus fresh;
    EXPECT_TRUE(qverr::takePlatStatus(small, fresh.status()));
    EXPECT_EQ(fresh.status().code, kError);
    // A small record has no site to write, and a status that had no text does not get one.
    EXPECT_EQ(fresh.status().text, nullptr);
}

TEST(TakePlatStatus, AnswersFalseWhenNoRoomCanBeReserved)
{
    tPlatStatus plat;
    plat.set(kError, "qvkylcfe", "b.cpp", 2);
    LocalStatus status;
    // Opened after both records exist, so the first refused request is the one for the text
    // buffer.
    qvtest::ScopedAllocationFailure failure(0);
    EXPECT_FALSE(qverr::takePlatStatus(plat, status.status()));
    EXPECT_EQ(status.status().code, kError);
}

TEST(PlatThrowIfError, ThrowsAnErrorWithItsSite)
{
    tPlatStatus plat;
    plat.set(kError, "qvkylcfe", "registry.cpp", 31);
    try {
        qverr::throwIfError(plat);
        ADD_FAILURE() << "no exception";
    } catch (const qverr::Exception& e) {
        EXPECT_EQ(e.code(), kError);
        EXPECT_STREQ(e.what(), R"({"file":"registry.cpp","line":31,"component":"qvkylcfe"})");
    }

    tPlatStatus warned;
    warned.set(kWarning, "qvkylcfe", "registry.cpp", 31);
    EXPECT_NO_THROW(qverr::throwIfError(warned));
    // Neither a warning nor a fresh record counts as an error, because only negative codes do.
    EXPECT_NO_THROW(qverr::throwIfError(tPlatStatus{}));
}

// Throws its error from a destructor, as an owner that checks on the way out would.
struct CheckedOnExit {
    tPlatStatus plat;
    // Destructors are noexcept by default; without noexcept(false) a throw from here would call
    // std::terminate.
    ~CheckedOnExit() noexcept(false) { qverr::throwIfError(plat); }
};

TEST(PlatThrowIfError, StaysQuietWhileAnotherExceptionUnwinds)
{
    bool caughtFirst = false;
    try {
        CheckedOnExit owner;
        owner.plat.set(kError, "qvkylcfe", "a.cpp", 1);
        // Unwinding destroys owner while this exception is in flight. A second throw from its
        // destructor would end the test program, so reaching the handler is the proof.
        throw std::runtime_error("first");
    } catch (const std::runtime_error&) {
        caughtFirst = true;
    }
    EXPECT_TRUE(caughtFirst);
}

TEST(StatusChainedAllocation, AllocatesWhileThereIsNoError)
{
    tPlatStatus plat;
    // A warning in the record must not stop the allocation chain.
    plat.set(kWarning, "qvkylcfe", "a.cpp", 1);
    void* block = qverr::allocate(100, plat);
    ASSERT_NE(block, nullptr);
    qverr::deallocate(block);
    void* node = qverr::allocateListNode(plat);
    ASSERT_NE(node, nullptr);
    qverr::deallocate(node);
    EXPECT_EQ(plat.code, kWarning);
    qverr::deallocate(nullptr);
}

TEST(StatusChainedAllocation, DoesNotAllocateAfterAnError)
{
    tPlatStatus plat;
    plat.set(kError, "qvkylcfe", "a.cpp", 1);
    // Counted after set, so only the two refused calls could change the number.
    const std::size_t before = qvtest::allocationCount();
    EXPECT_EQ(qverr::allocate(100, plat), nullptr);
    EXPECT_EQ(qverr::allocateListNode(plat), nullptr);
    EXPECT_EQ(qvtest::allocationCount(), before);
    EXPECT_EQ(plat.code, kError);
    EXPECT_STREQ(plat.file, "a.cpp");
}

TEST(StatusChainedAllocation, RecordsAFailureWithTheAllocatorsSite)
{
    // allocateListNode goes through allocate, so both ways must record the same site.
    for (const bool listNode : {false, true}) {
        tPlatStatus plat;
        void* block = nullptr;
        {
            // The guard closes before the checks, which build strings and may need memory
            // themselves.
            qvtest::ScopedAllocationFailure failure(0);
            block = listNode ? qverr::allocateListNode(plat) : qverr::allocate(16, plat);
        }
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(plat.code, qverr::qvplaterr_memoryFull);
        EXPECT_STREQ(plat.component, "qvkylcfe");
        EXPECT_EQ(std::string(plat.file), "expert/status/plat_status.cpp");
        EXPECT_NE(plat.line, 0u);
    }
}

} // namespace
