// Plug-and-play through the shipped library over a host's whole session: the worker goes on
// through what passes. A switchbox whose chassis check fails is checked again at the next
// invalidation while the others' changes are told; a topology that is refused for a while and
// then read whole ends in the change being told; a chassis session that cannot be opened is tried
// again, first within about a second, then no more often than every 30 s, and Shutdown cuts that
// pause short. Every change is told exactly once.
#include "expert_host.h"

#include "qvdrivers/qvkylmgr.h"

#include <qvkylcfe/qvkylcfe.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

using namespace e2e;
using adaptertest::RecordingReceiver;

namespace {

constexpr uint32_t kChassis = 1;
constexpr uint32_t kChassisTextAttribute = 0x2006D00;
constexpr const char* kChassisWait = "qvqpxi_waitForSessionInvalidation";
constexpr const char* kSessionOpen = "qvqpxi_openPXISession";

// Two switchboxes in one chassis, both telling its text.
constexpr const char* kTwoSwitchboxes =
    R"({"chassis": [{"number": 1, "text": "Chassis 1", "slots": 18}],
        "devices": [{"kind": 12, "name": "Switchbox-2", "chassis": 1, "slot": 2},
                    {"kind": 12, "name": "Switchbox-3", "chassis": 1, "slot": 3}]})";
const Wide kFirst = OLESTR("Switchbox-2");
const Wide kSecond = OLESTR("Switchbox-3");

class ExpertPlugPlayRecoveryTest : public ExpertFacesTest {
protected:
    // An expert over topology (none: the built-in one) with every item built and the worker
    // waiting in its chassis session.
    void serve(const char* topology = nullptr)
    {
        if (topology != nullptr) {
            ASSERT_EQ(qvkylsim_loadTopologyText(topology), QVKYLSIM_OK);
        }
        ASSERT_EQ(m_faces.expert->Initialize(), S_OK);
        ASSERT_EQ(m_faces.plugPlay->SetNotificationSink(&m_sink), S_OK);
        RecordingReceiver receiver;
        ASSERT_EQ(m_faces.expert->GetAllItemPropertyBags(&receiver), S_OK);
        waitForCalls(kChassisWait, 1);
    }

    static void invalidate()
    {
        ASSERT_EQ(qvkylsim_invalidateChassisSessions(nullptr), QVKYLSIM_OK);
    }

    // The names of the notice numbered index (from 0), once it has come.
    std::vector<Wide> namesOfNotice(std::size_t index)
    {
        EXPECT_TRUE(m_sink.waitFor(index + 1)) << "notice " << index << " did not come";
        const std::vector<cachetest::Delivery> deliveries = m_sink.deliveries();
        if (deliveries.size() <= index) return {};
        EXPECT_EQ(deliveries[index].kind, kItemChanged);
        return deliveries[index].names;
    }

    // Delivers what is still queued, then the notices are all there.
    std::size_t noticesInTheEnd()
    {
        EXPECT_EQ(m_faces.expert->Shutdown(), S_OK);
        return m_sink.deliveries().size();
    }

    RecordingSink m_sink;
};

} // namespace

TEST_F(ExpertPlugPlayRecoveryTest, ASwitchboxWhoseCheckFailsIsToldAtTheNextInvalidation)
{
    serve(kTwoSwitchboxes);
    uint32_t second = 0;
    ASSERT_EQ(qvkylsim_findDevice("Switchbox-3", &second), QVKYLSIM_OK);
    QvKylSimArgumentMatch itsChassisText{};
    itsChassisText.mask = (1u << 1) | (1u << 2);
    itsChassisText.value[1] = second;
    itsChassisText.value[2] = kChassisTextAttribute;
    ASSERT_EQ(qvkylsim_injectStatusWhere("kylManager_getDeviceAttributeUTF8", &itsChassisText,
                                         qvkylmgr_api::kKylManErrInternal, 0, QVKYLSIM_ONCE),
              QVKYLSIM_OK);

    // The chassis changes: the first switchbox is told, the second's check fails.
    ASSERT_EQ(qvkylsim_setChassisText(kChassis, "Chassis 1, changed"), QVKYLSIM_OK);
    invalidate();
    EXPECT_EQ(namesOfNotice(0), std::vector<Wide>{kFirst});
    // The next invalidation, with nothing new, tells the second one's change.
    waitForCalls(kChassisWait, 3);
    invalidate();
    EXPECT_EQ(namesOfNotice(1), std::vector<Wide>{kSecond});
    // And the worker goes on: a later change is both.
    waitForCalls(kChassisWait, 5);
    ASSERT_EQ(qvkylsim_setChassisText(kChassis, "Chassis 1, changed again"), QVKYLSIM_OK);
    invalidate();
    EXPECT_EQ(namesOfNotice(2), (std::vector<Wide>{kFirst, kSecond}));
    EXPECT_EQ(noticesInTheEnd(), 3u);
}

// A topology file saved half-written is refused (the system then holds no device, so the
// switchbox's check fails), then saved whole with a new chassis text: the change is told.
TEST_F(ExpertPlugPlayRecoveryTest, AChangeAfterARefusedTopologyIsToldOnceTheTopologyIsWhole)
{
    serve();
    EXPECT_EQ(qvkylsim_loadTopologyText("{\"devices\": ["), QVKYLSIM_E_TOPOLOGY_REFUSED);
    waitForCalls(kChassisWait, 3);
    ASSERT_EQ(qvkylsim_resetTopology(), QVKYLSIM_OK);
    ASSERT_EQ(qvkylsim_setChassisText(kChassis, "Chassis 1, saved whole"), QVKYLSIM_OK);
    invalidate();
    EXPECT_EQ(namesOfNotice(0), std::vector<Wide>{kSwitchbox});
    EXPECT_EQ(noticesInTheEnd(), 1u);
}

// The session is lost in an invalidation and cannot be opened again at once: the worker tries
// again within about a second and then looks at every device, since it could not watch meanwhile.
TEST_F(ExpertPlugPlayRecoveryTest, AChangeMetWhileNoSessionCouldBeOpenedIsToldOnceOneIs)
{
    serve();
    ASSERT_EQ(qvkylsim_injectStatus(kSessionOpen, -375001, 0, QVKYLSIM_ONCE), QVKYLSIM_OK);
    ASSERT_EQ(qvkylsim_setChassisText(kChassis, "Chassis 1, changed"), QVKYLSIM_OK);
    invalidate();
    EXPECT_EQ(namesOfNotice(0), std::vector<Wide>{kSwitchbox});
    EXPECT_EQ(callsOf(kSessionOpen), 3u); // the first, the one refused, the one that worked
    EXPECT_EQ(noticesInTheEnd(), 1u);
}

TEST_F(ExpertPlugPlayRecoveryTest, ShutdownCutsThePauseBeforeARetryShort)
{
    ASSERT_EQ(qvkylsim_injectStatus(kSessionOpen, -375001, 0, QVKYLSIM_ALWAYS), QVKYLSIM_OK);
    ASSERT_EQ(m_faces.expert->Initialize(), S_OK);
    // The first try, and the retry about a second later; the next waits 30 s.
    waitForCalls(kSessionOpen, 2);
    EXPECT_EQ(qvkylsim_waitForCallCount(kSessionOpen, 3, 2000), QVKYLSIM_E_TIMEOUT);
    qvtest::finishesWithin([&] { EXPECT_EQ(m_faces.expert->Shutdown(), S_OK); },
                           "Shutdown during the worker's pause", std::chrono::seconds(10));
    expectNothingLeft();
}
