// Plug-and-play through the shipped library: a chassis change reaches the host as one
// kItemChanged notice naming the switchbox whose chassis description changed, and none when
// nothing changed; a deferred attribute request ends in a notice too; and Shutdown comes back
// while the worker waits and while deferred updates are queued or running.
#include "expert_host.h"

#include "qvdrivers/qvkylmgr.h"

#include <qvkylcfe/qvkylcfe.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

using namespace e2e;
using adaptertest::RecordingReceiver;

namespace {

constexpr uint32_t kChassis = 1;
constexpr const char* kChassisWait = "qvqpxi_waitForSessionInvalidation";
constexpr const char* kSessionOpen = "qvqpxi_openPXISession";
constexpr const char* kTextRead = "kylManager_getDeviceAttributeUTF8";

class ExpertPlugPlayTest : public ExpertFacesTest {
protected:
    void SetUp() override
    {
        ExpertFacesTest::SetUp();
        ASSERT_EQ(m_faces.expert->Initialize(), S_OK);
        ASSERT_EQ(m_faces.plugPlay->SetNotificationSink(&m_sink), S_OK);
        // Every item built, so that each holds the chassis text it was built with.
        RecordingReceiver receiver;
        ASSERT_EQ(m_faces.expert->GetAllItemPropertyBags(&receiver), S_OK);
        waitForCalls(kChassisWait, 1);
    }

    static void invalidate()
    {
        uint32_t sessions = 0;
        ASSERT_EQ(qvkylsim_invalidateChassisSessions(&sessions), QVKYLSIM_OK);
        EXPECT_EQ(sessions, 1u);
    }

    // Delivers every notice still queued: a second Initialize destroys the expert it replaces
    // with the sink still registered, and that destruction runs the queue dry.
    void drainNotices() { ASSERT_EQ(m_faces.expert->Initialize(), S_OK); }

    std::string switchboxChassisText()
    {
        const CQVComPtr<IcxSysPropertyBag> bag = bagOf(m_faces.expert.Get(), kSwitchbox);
        return textOf(bag.Get(), kPropChassisText);
    }

    void expectOneNoticeOfTheSwitchbox()
    {
        const std::vector<cachetest::Delivery> deliveries = m_sink.deliveries();
        ASSERT_EQ(deliveries.size(), 1u);
        EXPECT_EQ(deliveries[0].kind, kItemChanged);
        EXPECT_EQ(deliveries[0].names, std::vector<Wide>{kSwitchbox});
        EXPECT_EQ(static_cast<void*>(deliveries[0].source),
                  static_cast<void*>(m_faces.expert.Get()));
    }

    RecordingSink m_sink;
};

} // namespace

TEST_F(ExpertPlugPlayTest, AChassisChangeOfOneSwitchboxIsOneNoticeNamingIt)
{
    ASSERT_EQ(qvkylsim_setChassisText(kChassis, "Chassis 1, rearranged"), QVKYLSIM_OK);
    invalidate();
    ASSERT_TRUE(m_sink.waitFor(1));
    EXPECT_EQ(switchboxChassisText(), "Chassis 1, rearranged");
    // The worker goes on with a fresh session.
    waitForCalls(kSessionOpen, 2);
    drainNotices();
    expectOneNoticeOfTheSwitchbox();
    // The replacing expert's worker opens a session of its own, and nobody another.
    waitForCalls(kSessionOpen, 3);
    EXPECT_EQ(callsOf(kSessionOpen), 3u);
}

TEST_F(ExpertPlugPlayTest, AChassisChangeThatAltersNothingIsNoNotice)
{
    invalidate();
    // The wait that returned, the look for a cancel, and the wait on the fresh session.
    waitForCalls(kChassisWait, 3);
    EXPECT_EQ(callsOf(kSessionOpen), 2u);
    drainNotices();
    EXPECT_TRUE(m_sink.deliveries().empty());
}

TEST_F(ExpertPlugPlayTest, TwoChangesOneAfterTheOtherAreTwoNotices)
{
    for (const char* text : {"Chassis 1, first", "Chassis 1, second"}) {
        const std::size_t before = m_sink.deliveries().size();
        ASSERT_EQ(qvkylsim_setChassisText(kChassis, text), QVKYLSIM_OK);
        // Each change meets a session the worker opened afresh and waits in.
        waitForCalls(kChassisWait, 1 + 2 * before);
        invalidate();
        ASSERT_TRUE(m_sink.waitFor(before + 1));
        EXPECT_EQ(switchboxChassisText(), text);
    }
    EXPECT_EQ(callsOf(kSessionOpen), 3u);
}

TEST_F(ExpertPlugPlayTest, AnInvalidationWhileTheLastIsHandledIsHandledAfterItOnAFreshSession)
{
    // The worker is held in its device check of the first change, on its second session.
    ASSERT_EQ(qvkylsim_holdCalls(kTextRead, nullptr), QVKYLSIM_OK);
    ASSERT_EQ(qvkylsim_setChassisText(kChassis, "Chassis 1, first"), QVKYLSIM_OK);
    invalidate();
    ASSERT_EQ(qvkylsim_waitForHeldCalls(kTextRead, 1, driver_test::kDeadlineMs), QVKYLSIM_OK);
    EXPECT_EQ(callsOf(kSessionOpen), 2u);
    // The second change comes meanwhile and invalidates that session.
    ASSERT_EQ(qvkylsim_setChassisText(kChassis, "Chassis 1, second"), QVKYLSIM_OK);
    invalidate();
    ASSERT_EQ(qvkylsim_releaseCalls(kTextRead), QVKYLSIM_OK);

    // The first check already read the second text; the second finds nothing new and the worker
    // waits on its third session.
    ASSERT_TRUE(m_sink.waitFor(1));
    waitForCalls(kChassisWait, 5);
    EXPECT_EQ(callsOf(kSessionOpen), 3u);
    EXPECT_EQ(openCounts().chassisSessions, 1u);
    EXPECT_EQ(switchboxChassisText(), "Chassis 1, second");
    drainNotices();
    expectOneNoticeOfTheSwitchbox();
}

TEST_F(ExpertPlugPlayTest, ADeferredRequestAnswersPendingAndNotifiesWhenTheValueIsIn)
{
    ASSERT_EQ(qvkylsim_setChassisText(kChassis, "Chassis 1, deferred"), QVKYLSIM_OK);
    const uint32_t tag = kPropChassisText;
    IcxSysPropertyBag* bag = adaptertest::untouched<IcxSysPropertyBag>();
    EXPECT_EQ(m_faces.expert->GetItemAttributes(kSwitchbox, 1, &tag, TRUE, &bag),
              CX_E_REFRESH_PENDING);
    EXPECT_EQ(bag, nullptr);
    ASSERT_TRUE(m_sink.waitFor(1));
    expectOneNoticeOfTheSwitchbox();
    EXPECT_EQ(switchboxChassisText(), "Chassis 1, deferred");

    // Without deferral the value is read at once.
    ASSERT_EQ(qvkylsim_setChassisText(kChassis, "Chassis 1, at once"), QVKYLSIM_OK);
    CQVComPtr<IcxSysPropertyBag> now;
    EXPECT_EQ(m_faces.expert->GetItemAttributes(kSwitchbox, 1, &tag, FALSE, now.Put()), S_OK);
    EXPECT_EQ(textOf(now.Get(), kPropChassisText), "Chassis 1, at once");
}

TEST_F(ExpertPlugPlayTest, ShutdownWhileTheWorkerWaitsCancelsTheWait)
{
    qvtest::finishesWithin([&] { EXPECT_EQ(m_faces.expert->Shutdown(), S_OK); }, "Shutdown");
    uint64_t cancels = 0;
    ASSERT_EQ(qvkylsim_getCallCount("qvqpxi_cancelWaitForInvalidation", &cancels), QVKYLSIM_OK);
    EXPECT_EQ(cancels, 1u);
    EXPECT_TRUE(m_sink.deliveries().empty());
    expectNothingLeft();
}

// Four switchboxes, so that each queue thread can be held inside the update of one of them (an
// update holds its item's lock) while the updates of the other two wait in the queue. The host
// then lets the expert go, by Shutdown or by its last Release: the link-manager session is closed
// only once the two reads on their way have ended (they get their text), the two queued updates
// find no session and never reach the library, and the host's call comes back once the queue has
// run them all. No call reaches the link manager with a session it has closed (the fixture fails
// the test on any such call).
TEST_F(ExpertHostTest, LettingGoWhileDeferredUpdatesAreQueuedWaitsForTheReadsOnTheirWay)
{
    std::string devices;
    for (int slot = 2; slot <= 5; ++slot) {
        if (!devices.empty()) devices += ", ";
        devices += "{\"kind\": 12, \"name\": \"Switchbox-" + std::to_string(slot) +
                   "\", \"chassis\": 1, \"slot\": " + std::to_string(slot) + "}";
    }
    const std::string topology = "{\"chassis\": [{\"number\": 1, \"text\": \"Chassis 1\", "
                                 "\"slots\": 18}], \"devices\": [" +
                                 devices + "]}";
    for (const bool byShutdown : {true, false}) {
        SCOPED_TRACE(byShutdown ? "Shutdown" : "the last Release");
        ASSERT_EQ(qvkylsim_reset(), QVKYLSIM_OK);
        ASSERT_EQ(qvkylsim_loadTopologyText(topology.c_str()), QVKYLSIM_OK);
        RecordingSink sink;
        Faces faces = initializedExpert();
        ASSERT_EQ(faces.plugPlay->SetNotificationSink(&sink), S_OK);
        RecordingReceiver receiver;
        ASSERT_EQ(faces.expert->GetAllItemPropertyBags(&receiver), S_OK);
        ASSERT_EQ(receiver.names().size(), 4u);

        qvkylsim_resetCallCounts(); // the records then hold the updates' reads alone
        ASSERT_EQ(qvkylsim_holdCalls(kTextRead, nullptr), QVKYLSIM_OK);
        const uint32_t tag = kPropChassisText;
        for (int slot = 2; slot <= 5; ++slot) {
            const Wide name = cachetest::wide("Switchbox-" + std::to_string(slot));
            IcxSysPropertyBag* bag = nullptr;
            EXPECT_EQ(faces.expert->GetItemAttributes(name.c_str(), 1, &tag, TRUE, &bag),
                      CX_E_REFRESH_PENDING);
            // The first two are taken by the two queue threads, which then wait in their reads.
            if (slot == 3) {
                ASSERT_EQ(qvkylsim_waitForHeldCalls(kTextRead, 2, driver_test::kDeadlineMs),
                          QVKYLSIM_OK);
            }
        }

        std::thread host([&] {
            if (byShutdown)
                EXPECT_EQ(faces.expert->Shutdown(), S_OK);
            else
                faces.release();
        });
        // However long the reads take, the session stays open for them.
        EXPECT_EQ(qvkylsim_waitForCallCount("kylManager_finalize", 1, 200), QVKYLSIM_E_TIMEOUT);
        ASSERT_EQ(qvkylsim_releaseCalls(kTextRead), QVKYLSIM_OK);
        qvtest::finishesWithin([&] { host.join(); }, "letting the expert go");

        EXPECT_EQ(callsOf("kylManager_finalize"), 1u);
        uint32_t recorded = 0;
        ASSERT_EQ(qvkylsim_getRecentCallCount(kTextRead, &recorded), QVKYLSIM_OK);
        EXPECT_EQ(recorded, 2u) << "the queued updates reached the library";
        for (uint32_t i = 0; i < recorded; ++i) {
            QvKylSimCallRecord call{};
            ASSERT_EQ(qvkylsim_getRecentCall(kTextRead, i, &call), QVKYLSIM_OK);
            EXPECT_EQ(call.status, 0) << "read " << i;
        }
        EXPECT_TRUE(sink.deliveries().empty());
        faces.release();
        expectNothingLeft();
    }
}
