// The session and the attribute reads of the link-manager wrapper, against the simulated link
// manager.
#include "kyl_manager_wrapper_ex.h"
#include "kyl_manager_wrapper_internal.h"

#include "test_library/incomplete_link_manager.h"

#include "deps/testing/driver_status_expectations.h"
#include "deps/testing/simulated_system_fixture.h"
#include "qvdrivers/qvkylmgr.h"
#include "status/platform_codes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace nQvKylConfixExpert_15_0::nQvKylManagerWrapper_15_0;
using driver_test::expectThrows;

namespace {

// Attributes of the simulated devices: the host text and the PCI bus number.
constexpr uint32_t kHostText = 0x2006C00;
constexpr uint32_t kPciBus = 0x1006800;
// Stands for an attribute the simulated devices lack, which leads the reads to their unavailable
// answer.
constexpr uint32_t kNoSuchAttribute = 0x7654321;

constexpr int32_t kInvalidSession = qvkylmgr_api::kKylManErrInvalidSession;
constexpr int32_t kBufferTooSmall = qvkylmgr_api::kKylManErrBufferTooSmall;
constexpr int32_t kInternal = qvkylmgr_api::kKylManErrInternal;

// The failures a library call may answer that the wrapper throws wherever it meets them.
constexpr int32_t kThrownCodes[] = {kInvalidSession, kBufferTooSmall, kInternal, -1};

// What a test does through the wrapper that needs a session.
struct SessionOperation {
    // The name callsOf counts calls under, so it has to be the entry point that call ends up in.
    const char* libraryFunction;
    std::function<void(cKylManagerWrapperInternal&)> call;
};

// The arguments are arbitrary, device 1 included: without a session the wrapper throws before it
// looks at them. An operation that needs a session is checked by expectEveryOperationNeedsASession
// only if it has a row here.
const SessionOperation kSessionOperations[] = {
    {"kylManager_waitForNotification",
     [](cKylManagerWrapperInternal& w) { w.waitForNotification(0); }},
    {"kylManager_getDeviceHandle",
     [](cKylManagerWrapperInternal& w) {
         uint32_t handle = 0;
         w.getDeviceHandle(0, 0, 0, handle);
     }},
    {"kylManager_getDeviceAttributeI32",
     [](cKylManagerWrapperInternal& w) {
         int32_t value = 0;
         w.getDeviceAttributeI32(1, kPciBus, value);
     }},
    {"kylManager_getDeviceAttributeUTF8",
     [](cKylManagerWrapperInternal& w) {
         std::string text;
         w.getDeviceAttributeUTF8(1, kHostText, text);
     }},
    {"kylManager_getDeviceHandles",
     [](cKylManagerWrapperInternal& w) {
         std::vector<uint32_t> handles;
         w.getDeviceHandles(handles);
     }},
};

class LinkManagerWrapperTest : public driver_test::SimulatedSystemTest {
protected:
    static uint32_t deviceNamed(const char* name)
    {
        // ASSERT_EQ needs a function returning void, so a failed lookup is reported with the
        // device's name and the test goes on.
        uint32_t handle = 0;
        EXPECT_EQ(qvkylsim_findDevice(name, &handle), QVKYLSIM_OK) << name;
        return handle;
    }

    // Looked up anew at each call, so a test that resets the simulator does not go on with a
    // handle from before the reset.
    static uint32_t hostCard() { return deviceNamed("KX16-0"); }

    // Every operation that needs a session throws without calling the library.
    static void expectEveryOperationNeedsASession(cKylManagerWrapperInternal& wrapper)
    {
        for (const SessionOperation& operation : kSessionOperations) {
            SCOPED_TRACE(operation.libraryFunction);
            // Compared as a difference, so calls made earlier in the same test do not disturb the
            // check.
            const uint64_t callsBefore = callsOf(operation.libraryFunction);
            // The text matches the expression the wrapper hands to QVERR_THROW: this constant for
            // its own fault, l_MacroStatus for a status of the library. Keep the two in step when
            // renaming either.
            expectThrows([&] { operation.call(wrapper); }, kKylManErrSoftwareFault,
                         "kKylManErrSoftwareFault");
            EXPECT_EQ(callsOf(operation.libraryFunction), callsBefore);
        }
    }
};

} // namespace

TEST_F(LinkManagerWrapperTest, ConstructionLoadsAndBindsButOpensNoSession)
{
    cKylManagerWrapperInternal wrapper;
    EXPECT_FALSE(wrapper.isInitialized());
    EXPECT_EQ(openCounts().linkManagerSessions, 0u);
    EXPECT_EQ(callsOf("kylManager_initialize"), 0u);
    expectEveryOperationNeedsASession(wrapper);
}

TEST_F(LinkManagerWrapperTest, InitializeOpensOneSessionAndASecondOneIsAFault)
{
    cKylManagerWrapperInternal wrapper;
    EXPECT_EQ(wrapper.initialize(), 0);
    EXPECT_TRUE(wrapper.isInitialized());
    EXPECT_EQ(openCounts().linkManagerSessions, 1u);

    // Both forms are tried because the one without arguments forwards to initialize(0). The check
    // for an open session comes before the library call, so the count below stays at 1 and the
    // first session is left alone.
    expectThrows([&] { wrapper.initialize(); }, kKylManErrSoftwareFault, "kKylManErrSoftwareFault");
    expectThrows([&] { wrapper.initialize(0); }, kKylManErrSoftwareFault,
                 "kKylManErrSoftwareFault");
    EXPECT_EQ(callsOf("kylManager_initialize"), 1u);
    EXPECT_EQ(openCounts().linkManagerSessions, 1u);
}

TEST_F(LinkManagerWrapperTest, AfterFinalizeEveryOperationNeedsANewSession)
{
    cKylManagerWrapperInternal wrapper;
    wrapper.initialize();
    wrapper.finalize();
    EXPECT_EQ(openCounts().linkManagerSessions, 0u);
    expectEveryOperationNeedsASession(wrapper);

    // A second finalize has nothing to close.
    wrapper.finalize();
    // The first finalize swapped the session for 0; the second finds that 0 and returns before it
    // reaches the library.
    EXPECT_EQ(callsOf("kylManager_finalize"), 1u);

    EXPECT_EQ(wrapper.initialize(), 0);
    EXPECT_EQ(openCounts().linkManagerSessions, 1u);
    int32_t bus = 0;
    // A real read shows that the new session reaches the library. bus starts at 0, so the 3 can
    // only have come from this call.
    wrapper.getDeviceAttributeI32(hostCard(), kPciBus, bus);
    EXPECT_EQ(bus, 3);
}

TEST_F(LinkManagerWrapperTest, InitializeAnswersItsWarningsAndRecordsWhetherTheLinkIsUsable)
{
    struct Case {
        const char* what;
        bool initializedBefore; // a session was opened and closed before, with the link usable
        int32_t answer;         // what kylManager_initialize answers
        bool initializedAfter;
    };
    // Status 0 sets the flag and kKylManWarnUnavailable clears it, while another warning leaves it
    // as it was. That is why 5 appears twice: it reads false on a fresh wrapper and true after a
    // usable session.
    const Case cases[] = {
        {"usable", false, 0, true},
        {"present but unusable", true, kKylManWarnUnavailable, false},
        {"another warning on a fresh wrapper", false, 5, false},
        {"another warning after a usable session", true, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from a reset simulator, so the session counted below belongs to this
        // row. The wrapper of the row before was destroyed at the end of its pass and holds
        // nothing across the reset.
        ASSERT_EQ(qvkylsim_reset(), QVKYLSIM_OK);
        cKylManagerWrapperInternal wrapper;
        // finalize closes the session but does not touch the flag, so this round leaves
        // isInitialized true for the call under test.
        if (c.initializedBefore) {
            wrapper.initialize();
            wrapper.finalize();
        }
        // Injected after the preparing round; placed earlier, the answer would be used up by that
        // initialize instead of the one being tested.
        if (c.answer != 0) injectOnce("kylManager_initialize", c.answer);

        EXPECT_EQ(wrapper.initialize(), c.answer);
        EXPECT_EQ(wrapper.isInitialized(), c.initializedAfter);
        // A warning still opens the session, and it works.
        EXPECT_EQ(openCounts().linkManagerSessions, 1u);
        int32_t bus = 0;
        wrapper.getDeviceAttributeI32(hostCard(), kPciBus, bus);
        EXPECT_EQ(bus, 3);
    }
}

TEST_F(LinkManagerWrapperTest, FailingInitializeIsThrownAndLeavesNoSession)
{
    for (const int32_t code : {kKylManErrInvalidParam, kInvalidSession, kInternal}) {
        SCOPED_TRACE(code);
        cKylManagerWrapperInternal wrapper;
        injectOnce("kylManager_initialize", code);
        // A negative status is thrown before the session is stored, so the wrapper still holds 0
        // and later operations find no session.
        expectThrows([&] { wrapper.initialize(); }, code, "l_MacroStatus");
        EXPECT_FALSE(wrapper.isInitialized());
        expectEveryOperationNeedsASession(wrapper);

        // The injected failure was good for one call. The retry is accepted because no session was
        // kept; a kept one would make it a kKylManErrSoftwareFault.
        EXPECT_EQ(wrapper.initialize(), 0);
        EXPECT_TRUE(wrapper.isInitialized());
    }
}

TEST_F(LinkManagerWrapperTest, FinalizeIgnoresWhatTheLinkManagerAnswers)
{
    cKylManagerWrapperInternal wrapper;
    wrapper.initialize();
    // The wrapper takes its session out before it calls the library and discards the status, so a
    // refused close cannot keep the session alive or block the next initialize.
    injectOnce("kylManager_finalize", kInternal);
    wrapper.finalize();
    EXPECT_EQ(callsOf("kylManager_finalize"), 1u);
    expectEveryOperationNeedsASession(wrapper);
    EXPECT_EQ(wrapper.initialize(), 0);
}

TEST_F(LinkManagerWrapperTest, DestructionClosesAnOpenSession)
{
    {
        // The destructor calls finalize here too, but with no session it returns without calling
        // the library.
        cKylManagerWrapperInternal wrapper;
    }
    EXPECT_EQ(callsOf("kylManager_finalize"), 0u) << "no session, nothing to close";
    {
        cKylManagerWrapperInternal wrapper;
        wrapper.initialize();
        ASSERT_EQ(openCounts().linkManagerSessions, 1u);
    }
    EXPECT_EQ(callsOf("kylManager_finalize"), 1u);
    EXPECT_EQ(openCounts().linkManagerSessions, 0u);
    {
        // Destruction does not throw when the link manager refuses the close.
        cKylManagerWrapperInternal wrapper;
        wrapper.initialize();
        injectOnce("kylManager_finalize", kInternal);
    }
    // One call from the block before and one from this one: a refused close still counts as a
    // call.
    EXPECT_EQ(callsOf("kylManager_finalize"), 2u);
}

TEST_F(LinkManagerWrapperTest, IntegerAttributesReadAsMinusOneWhenUnavailable)
{
    cKylManagerWrapperInternal wrapper;
    wrapper.initialize();
    struct Case {
        const char* what;
        uint32_t attribute;
        int32_t injected; // 0: the library answers as it is
        int32_t expected;
    };
    // 7 is positive and is not the unavailable code, so the value read is kept. In the last row
    // the wrapper answers with its own -1, whatever the library did with the output.
    const Case cases[] = {
        {"present", kPciBus, 0, 3},
        {"present, with a warning", kPciBus, 7, 3},
        {"absent", kNoSuchAttribute, 0, -1},
        {"a text, not a number", kHostText, 0, -1},
        {"unavailable without the library writing the value", kPciBus,
         kKylManErrAttributeUnavailable, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.injected != 0) injectOnce("kylManager_getDeviceAttributeI32", c.injected);
        // 77 is none of the expected values, so an output the wrapper failed to set would show up.
        int32_t value = 77;
        wrapper.getDeviceAttributeI32(hostCard(), c.attribute, value);
        EXPECT_EQ(value, c.expected);
    }
}

TEST_F(LinkManagerWrapperTest, TextAttributesReadAsAnUnderscoreWhenUnavailable)
{
    cKylManagerWrapperInternal wrapper;
    wrapper.initialize();
    // 255 letters and the NUL fill the 256-byte buffer exactly, the longest text that still ends
    // with its own NUL.
    const std::string longest(kKylTextBufferSize - 1, 'L');
    ASSERT_EQ(qvkylsim_setDeviceAttributeText(hostCard(), 0x2006800, longest.c_str()), QVKYLSIM_OK);
    struct Case {
        const char* what;
        uint32_t attribute;
        int32_t injected; // 0: the library answers as it is
        std::string expected;
    };
    // The rows mirror those of the integer read, with an underscore in place of -1. Reading a
    // number as text counts as unavailable, not as a failure.
    const Case cases[] = {
        {"present", kHostText, 0, "QV PCIe-KX16"},
        {"present, with a warning", kHostText, 7, "QV PCIe-KX16"},
        {"as long as the buffer allows", 0x2006800, 0, longest},
        {"absent", kNoSuchAttribute, 0, "_"},
        {"a number, not a text", kPciBus, 0, "_"},
        {"unavailable without the library writing the text", kHostText,
         kKylManErrAttributeUnavailable, "_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.injected != 0) injectOnce("kylManager_getDeviceAttributeUTF8", c.injected);
        // Starts with content so that each row, the unavailable ones included, shows that the old
        // text is replaced and not kept or appended to.
        std::string text = "previous";
        wrapper.getDeviceAttributeUTF8(hostCard(), c.attribute, text);
        EXPECT_EQ(text, c.expected);
    }
}

// The library is handed 256 bytes and no size: a text that fills them without a NUL is taken up
// to the buffer's end and no further.
TEST_F(LinkManagerWrapperTest, TextWithoutItsNulEndsWithTheBuffer)
{
    cKylManagerWrapperInternal wrapper;
    wrapper.initialize();
    std::string value;
    // Runs through the alphabet again and again up to 300 characters, more than the buffer holds,
    // so that a shifted or repeated piece would not compare equal.
    for (int i = 0; value.size() < 300; ++i)
        value += static_cast<char>('a' + i % 26);

    // One text is longer than the buffer and one is shorter. With the fault, both come back as 256
    // characters.
    for (const std::string& stored : {value, std::string("short")}) {
        ASSERT_EQ(qvkylsim_setDeviceAttributeText(hostCard(), kHostText, stored.c_str()),
                  QVKYLSIM_OK);
        injectFaultOnce("kylManager_getDeviceAttributeUTF8", QVKYLSIM_FAULT_TEXT_WITHOUT_NUL, 0);
        std::string text;
        wrapper.getDeviceAttributeUTF8(hostCard(), kHostText, text);
        ASSERT_EQ(text.size(), kKylTextBufferSize);
        // Compares just the part that was stored: all 256 characters for the long text, the first
        // 5 for "short". What fills the rest of the buffer is left open.
        EXPECT_EQ(text.substr(0, std::min<std::size_t>(stored.size(), kKylTextBufferSize)),
                  stored.substr(0, kKylTextBufferSize));
    }
}

TEST_F(LinkManagerWrapperTest, AttributeReadFailuresAreThrown)
{
    cKylManagerWrapperInternal wrapper;
    wrapper.initialize();
    // kKylManErrInvalidParam is tolerated only by getDeviceHandle: here it is a failure.
    for (const int32_t code :
         {kKylManErrInvalidParam, kInvalidSession, kBufferTooSmall, kInternal}) {
        SCOPED_TRACE(code);
        injectOnce("kylManager_getDeviceAttributeI32", code);
        int32_t value = 0;
        expectThrows([&] { wrapper.getDeviceAttributeI32(hostCard(), kPciBus, value); }, code,
                     "l_MacroStatus");
        injectOnce("kylManager_getDeviceAttributeUTF8", code);
        std::string text;
        expectThrows([&] { wrapper.getDeviceAttributeUTF8(hostCard(), kHostText, text); }, code,
                     "l_MacroStatus");
    }
    // A device the link manager no longer knows.
    uint32_t unknown = 0;
    ASSERT_EQ(qvkylsim_addDevice(10, "Transient", &unknown), QVKYLSIM_OK);
    ASSERT_EQ(qvkylsim_removeDevice(unknown), QVKYLSIM_OK);
    int32_t value = 0;
    expectThrows([&] { wrapper.getDeviceAttributeI32(unknown, kPciBus, value); },
                 kKylManErrInvalidParam, "l_MacroStatus");
    std::string text;
    expectThrows([&] { wrapper.getDeviceAttributeUTF8(unknown, kHostText, text); },
                 kKylManErrInvalidParam, "l_MacroStatus");
}

TEST_F(LinkManagerWrapperTest, DeviceHandleOfNoDeviceIsTheSentinel)
{
    cKylManagerWrapperInternal wrapper;
    wrapper.initialize();
    uint32_t handle = 0;
    // The three values are handed through unchanged; in the simulated system 0, 0, 0 finds the
    // device named KX16-0.
    wrapper.getDeviceHandle(0, 0, 0, handle);
    EXPECT_EQ(handle, hostCard());

    // Past the end of the device list, and the same answer without the library touching it.
    handle = 5;
    wrapper.getDeviceHandle(4, 0, 0, handle);
    EXPECT_EQ(handle, kKylInvalidDeviceHandle);
    handle = 5;
    injectOnce("kylManager_getDeviceHandle", kKylManErrInvalidParam);
    wrapper.getDeviceHandle(0, 0, 0, handle);
    EXPECT_EQ(handle, kKylInvalidDeviceHandle);

    // kKylManErrInvalidParam is not among these codes, because getDeviceHandle turns it into the
    // sentinel, as shown above.
    for (const int32_t code : kThrownCodes) {
        SCOPED_TRACE(code);
        injectOnce("kylManager_getDeviceHandle", code);
        handle = 5;
        expectThrows([&] { wrapper.getDeviceHandle(0, 0, 0, handle); }, code, "l_MacroStatus");
        // handle is assigned after the status has been checked, so a thrown failure leaves the
        // caller's value alone. The integer read differs: it sets its output to -1 before calling
        // the library.
        EXPECT_EQ(handle, 5u);
    }
}

TEST_F(LinkManagerWrapperTest, WaitForNotificationAnswersTheLinkManagersStatus)
{
    cKylManagerWrapperInternal wrapper;
    wrapper.initialize();
    EXPECT_EQ(wrapper.waitForNotification(0x1234), 0);
    injectOnce("kylManager_waitForNotification", 6);
    // Negative statuses are thrown and others are returned as they are, so a warning such as 6
    // reaches the caller.
    EXPECT_EQ(wrapper.waitForNotification(0), 6);
    for (const int32_t code : kThrownCodes) {
        SCOPED_TRACE(code);
        injectOnce("kylManager_waitForNotification", code);
        expectThrows([&] { wrapper.waitForNotification(0); }, code, "l_MacroStatus");
    }
}

TEST_F(LinkManagerWrapperTest, MissingLibraryIsThrownWithItsPathAndTheSystemsDescription)
{
    constexpr const char* kAbsent = "qvkylmgr_absent.dll";
    // The library is loaded before any entry point is looked up, so the failure names the file and
    // not a symbol. Both classes are tried, as each can be given a library name.
    driver_test::expectMissingLibrary(
        driver_test::thrownStatus([&] { cKylManagerWrapper_ex wrapper(kAbsent); },
                                  qverr::qvplaterr_invalidParameter),
        kAbsent);
    driver_test::expectMissingLibrary(
        driver_test::thrownStatus([&] { cKylManagerWrapperInternal wrapper(kAbsent); },
                                  qverr::qvplaterr_invalidParameter),
        kAbsent);
}

// Each lookup has its own status, so the first missing entry point is the one thrown.
TEST_F(LinkManagerWrapperTest, MissingEntryPointIsThrownWithItsName)
{
    struct Case {
        const char* library;
        const char* missing;
    };
    // The expected name follows from the order in which the constructor binds. The text read is
    // bound last of the six, so its name shows that the five before it were found; initialize is
    // bound first, so the lookup ends there whatever else is missing.
    const Case cases[] = {
        {kLinkManagerWithoutTextRead, "kylManager_getDeviceAttributeUTF8"},
        {kLinkManagerWithoutSessionOrList, "kylManager_initialize"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        driver_test::expectMissingEntryPoint(
            driver_test::thrownStatus([&] { cKylManagerWrapper_ex wrapper(c.library); },
                                      qverr::qvplaterr_invalidParameter),
            c.missing);
        // The same name is expected from this class, so a lookup it makes on its own account must
        // not fail ahead of the six shared ones.
        driver_test::expectMissingEntryPoint(
            driver_test::thrownStatus([&] { cKylManagerWrapperInternal wrapper(c.library); },
                                      qverr::qvplaterr_invalidParameter),
            c.missing);
    }
}
