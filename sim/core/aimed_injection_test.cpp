// Injected statuses aimed at the calls whose arguments match: one device, one attribute, one PCI
// location, one card; several per function with the plain injection as the fallback; and the
// chassis query failure that keeps the call's result.
#include "known_attributes.h"
#include "sim_test_support.h"

#include <optional>

namespace qvsim::test {
namespace {

using namespace qvkylmgr_api;

// Each test plants a status in the simulator, makes ordinary API calls and checks which of them
// answer with it. The fixture opens a fresh link session per test; `injectWhere` plants an aimed
// status and `read` brings back the status of one attribute read, so most checks compare a single
// number. Cabled card and chassis calls do not use that session but open their own. Negative
// statuses such as -31 and -32 differ from each other so that a result tells which injection
// answered.
constexpr const char* kReadNumber = "kylManager_getDeviceAttributeI32";
// Arguments of kylManager_getDeviceAttributeI32: (session, device, attribute).
constexpr uint32_t kDeviceArgument = 1;
// Indexes count from 0 with the session as argument 0. The same index selects the bit in a match's
// mask and the entry in its value array.
constexpr uint32_t kAttributeArgument = 2;

class AimedInjectionTest : public SimTest {
protected:
    // The link session is opened after the base set-up and closed before the base tear-down, so it
    // never outlives what the base class prepares.
    void SetUp() override
    {
        SimTest::SetUp();
        m_link.emplace();
    }

    void TearDown() override
    {
        m_link.reset();
        SimTest::TearDown();
    }

    // What reading a number attribute of a device answers.
    int32_t read(uint32_t device, uint32_t attribute)
    {
        // The value read is dropped, since the tests look at the status alone. The double
        // dereference goes through the optional first and then through the LinkSession to its
        // handle.
        int32_t value = 0;
        return kylManager_getDeviceAttributeI32(**m_link, device, attribute, &value);
    }

    // A failed ASSERT_EQ leaves only this helper, not the calling test, which runs on with the
    // injection not in place. ASSERT_EQ also requires the helper to return void.
    static void injectWhere(const char* function, const QvKylSimArgumentMatch& match,
                            int32_t status, uint32_t skipCalls, int32_t mode)
    {
        ASSERT_EQ(qvkylsim_injectStatusWhere(function, &match, status, skipCalls, mode),
                  QVKYLSIM_OK)
            << function;
    }

    // Optional because the fixture object is constructed before SetUp runs, while the session must
    // be opened inside it.
    std::optional<LinkSession> m_link;
};

TEST_F(AimedInjectionTest, OnlyMatchingCallsCountAndFail)
{
    const uint32_t card = deviceNamed("KX16-0");
    injectWhere(kReadNumber, argumentEquals(kAttributeArgument, kLinkAttrPciBus), -21, 1,
                QVKYLSIM_ONCE);
    // The first matching call is skipped; calls that do not match neither count nor fail.
    EXPECT_EQ(read(card, kLinkAttrPciBus), 0);
    // Had either of these two reads counted, it would have taken the single failure, since the
    // skip is already spent, and the next bus read would answer 0.
    EXPECT_EQ(read(card, kLinkAttrKind), 0);
    EXPECT_EQ(read(card, kLinkAttrPciDevice), 0);
    EXPECT_EQ(read(card, kLinkAttrPciBus), -21);
    // Used up.
    EXPECT_EQ(read(card, kLinkAttrPciBus), 0);
}

TEST_F(AimedInjectionTest, FirstMatchWinsAndThePlainInjectionIsTheFallback)
{
    const uint32_t card = deviceNamed("KX16-0");
    const uint32_t switchbox = deviceNamed("Switchbox-0");
    // Planted first but consulted last: a plain injection gives way to a matching aimed one,
    // whatever the order of the calls.
    ASSERT_EQ(qvkylsim_injectStatus(kReadNumber, -30, 0, QVKYLSIM_ALWAYS), QVKYLSIM_OK);
    injectWhere(kReadNumber, argumentEquals(kDeviceArgument, card), -31, 0, QVKYLSIM_ALWAYS);
    injectWhere(kReadNumber, argumentEquals(kAttributeArgument, kLinkAttrPciBus), -32, 0,
                QVKYLSIM_ALWAYS);
    // Adding a second mask bit narrows the match, because every marked argument must be equal.
    QvKylSimArgumentMatch both = argumentEquals(kDeviceArgument, switchbox);
    both.mask |= 1u << kAttributeArgument;
    both.value[kAttributeArgument] = kLinkAttrKind;
    injectWhere(kReadNumber, both, -33, 0, QVKYLSIM_ALWAYS);

    struct Case {
        uint32_t device;
        uint32_t attribute;
        int32_t status;
    };
    // The last row shows that a partial match is no match: the switchbox alone satisfies half of
    // the third injection, yet -30 comes back and not -33.
    const Case kCases[] = {
        {card, kLinkAttrPciBus, -31},         // both the device and the attribute match: the first
        {card, kLinkAttrKind, -31},           // the device
        {switchbox, kLinkAttrPciBus, -32},    // the attribute
        {switchbox, kLinkAttrKind, -33},      // both arguments of the third
        {switchbox, kLinkAttrPciDevice, -30}, // none: the plain injection
    };
    for (const Case& c : kCases)
        EXPECT_EQ(read(c.device, c.attribute), c.status)
            << std::hex << c.device << " " << c.attribute;

    // Replacing the injection with the same match keeps its place.
    injectWhere(kReadNumber, argumentEquals(kDeviceArgument, card), -34, 0, QVKYLSIM_ALWAYS);
    // This read also fits the bus injection. Moved to the end of the list, the replacement would
    // lose to it and the answer would be -32.
    EXPECT_EQ(read(card, kLinkAttrPciBus), -34);

    // Clearing by function name drops the plain injection and the aimed ones together, so every
    // case reads normally again.
    ASSERT_EQ(qvkylsim_clearInjectedStatus(kReadNumber), QVKYLSIM_OK);
    for (const Case& c : kCases)
        EXPECT_EQ(read(c.device, c.attribute), 0);
}

TEST_F(AimedInjectionTest, AimedAtOnePciLocationAndOneCard)
{
    CabledSession cabled;
    uint16_t second = 0;
    ASSERT_EQ(qvkylsim_addCabledPcieCard(0x21, 0x02, 0x03, &second), QVKYLSIM_OK);
    // CabledPcie_OpenDeviceByPciLocation has (session, bus, device, function).
    QvKylSimArgumentMatch location{};
    // Bits 1 to 3 mark bus, device and function. Bit 0 stays clear, so the session is not
    // compared.
    location.mask = 0b1110;
    location.value[1] = 0x21;
    location.value[2] = 0x02;
    location.value[3] = 0x03;
    injectWhere("CabledPcie_OpenDeviceByPciLocation", location, qvcpcie_api::kCabledPcieErrNoDevice,
                0, QVKYLSIM_ALWAYS);

    uint16_t id = 0;
    EXPECT_EQ(CabledPcie_OpenDeviceByPciLocation(*cabled, 0x21, 0x02, 0x03, &id),
              qvcpcie_api::kCabledPcieErrNoDevice);
    // The same numbers in another order are another location.
    EXPECT_EQ(CabledPcie_OpenDeviceByPciLocation(*cabled, 0x21, 0x03, 0x02, &id),
              qvcpcie_api::kCabledPcieErrNoDevice);
    uint16_t first = 0;
    ASSERT_EQ(qvkylsim_findCabledPcieCard(kKx16Location.bus, kKx16Location.device,
                                          kKx16Location.function, &first),
              QVKYLSIM_OK);
    // The injection is still active here, so this success shows that another card's location is
    // left alone.
    ASSERT_EQ(CabledPcie_OpenDeviceByPciLocation(*cabled, kKx16Location.bus, kKx16Location.device,
                                                 kKx16Location.function, &id),
              0);
    EXPECT_EQ(id, first);
    // Opening by identifier is a different function, so the injection on the location call does
    // not stop the second card from being opened for the reads below.
    ASSERT_EQ(CabledPcie_OpenDeviceByDeviceIdentifier(*cabled, second), 0);

    // CabledPcie_GetAttributeU32 has (session, id, attribute): only the second card fails.
    ASSERT_EQ(qvkylsim_setCardAttributeU32(first, 5, 1), QVKYLSIM_OK);
    // The two cards get different values, so the value read back also tells which card answered.
    ASSERT_EQ(qvkylsim_setCardAttributeU32(second, 5, 2), QVKYLSIM_OK);
    injectWhere("CabledPcie_GetAttributeU32", argumentEquals(1, second), -44, 0, QVKYLSIM_ALWAYS);
    uint32_t value = 0;
    EXPECT_EQ(CabledPcie_GetAttributeU32(*cabled, first, 5, &value), 0);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(CabledPcie_GetAttributeU32(*cabled, second, 5, &value), -44);
    EXPECT_EQ(CabledPcie_CloseDevice(*cabled, first), 0);
    EXPECT_EQ(CabledPcie_CloseDevice(*cabled, second), 0);
}

TEST_F(AimedInjectionTest, NullMatchAimsAtEveryCall)
{
    ASSERT_EQ(qvkylsim_injectStatusWhere(kReadNumber, nullptr, -51, 1, QVKYLSIM_ONCE), QVKYLSIM_OK);
    const uint32_t card = deviceNamed("KX16-0");
    // This read uses up the one skipped call and the next one fails although it asks for another
    // attribute: without a match, all calls share one count.
    EXPECT_EQ(read(card, kLinkAttrKind), 0);
    EXPECT_EQ(read(card, kLinkAttrPciBus), -51);
    EXPECT_EQ(read(card, kLinkAttrPciBus), 0);
}

TEST_F(AimedInjectionTest, RefusesWhatItCannotAimAt)
{
    // Index 3 would be a fourth argument, one past the last index of the number read.
    const QvKylSimArgumentMatch fourth = argumentEquals(3, 0);
    // kylManager_getDeviceAttributeI32 has three arguments, CabledPcie_OpenSession none.
    EXPECT_EQ(qvkylsim_injectStatusWhere(kReadNumber, &fourth, -1, 0, QVKYLSIM_ONCE),
              QVKYLSIM_E_INVALID_ARGUMENT);
    const QvKylSimArgumentMatch first = argumentEquals(0, 0);
    EXPECT_EQ(qvkylsim_injectStatusWhere("CabledPcie_OpenSession", &first, -1, 0, QVKYLSIM_ONCE),
              QVKYLSIM_E_INVALID_ARGUMENT);
    EXPECT_EQ(qvkylsim_injectStatusWhere("kylManager_none", nullptr, -1, 0, QVKYLSIM_ONCE),
              QVKYLSIM_E_UNKNOWN_FUNCTION);
    EXPECT_EQ(qvkylsim_injectStatusWhere(kReadNumber, nullptr, -1, 0, 3),
              QVKYLSIM_E_INVALID_ARGUMENT);
    // A known function that takes no injected status is told apart from an unknown name by its own
    // result code.
    EXPECT_EQ(qvkylsim_injectStatusWhere("qvqpxi_close", nullptr, -1, 0, QVKYLSIM_ONCE),
              QVKYLSIM_E_NOT_APPLICABLE);

    // Sixteen at most; the same match again only replaces.
    for (uint32_t device = 0; device < 16; ++device) {
        // Replacement goes by the match alone: -1 and -2 for the same device share one place, so
        // 32 accepted calls fill just 16 places. The requests refused above took none.
        const QvKylSimArgumentMatch match = argumentEquals(kDeviceArgument, device);
        EXPECT_EQ(qvkylsim_injectStatusWhere(kReadNumber, &match, -1, 0, QVKYLSIM_ONCE),
                  QVKYLSIM_OK);
        EXPECT_EQ(qvkylsim_injectStatusWhere(kReadNumber, &match, -2, 0, QVKYLSIM_ONCE),
                  QVKYLSIM_OK);
    }
    const QvKylSimArgumentMatch more = argumentEquals(kDeviceArgument, 16);
    EXPECT_EQ(qvkylsim_injectStatusWhere(kReadNumber, &more, -1, 0, QVKYLSIM_ONCE),
              QVKYLSIM_E_INVALID_ARGUMENT);
}

TEST_F(AimedInjectionTest, KeepingTheResultIsForChassisQueryFunctionsOnly)
{
    // The keep flag is combined with a mode and is no mode itself, which is why it is refused
    // further down when passed alone.
    const int32_t kKeep = QVKYLSIM_ONCE | QVKYLSIM_KEEP_RESULT;
    EXPECT_EQ(qvkylsim_injectStatus(kReadNumber, -1, 0, kKeep), QVKYLSIM_E_NOT_APPLICABLE);
    EXPECT_EQ(qvkylsim_injectStatusWhere(kReadNumber, nullptr, -1, 0, kKeep),
              QVKYLSIM_E_NOT_APPLICABLE);
    EXPECT_EQ(qvkylsim_injectStatus("qvqpxi_close", -1, 0, kKeep), QVKYLSIM_E_NOT_APPLICABLE);
    EXPECT_EQ(qvkylsim_injectStatus("qvqpxi_openPXISession", -1, 0, QVKYLSIM_KEEP_RESULT),
              QVKYLSIM_E_INVALID_ARGUMENT);
    EXPECT_EQ(qvkylsim_injectStatus("qvqpxi_openPXISession", -1, 0, kKeep), QVKYLSIM_OK);
}

TEST_F(AimedInjectionTest, FailureThatKeepsTheResultHandsOutAnOpenHandle)
{
    using qvqpxi_api::kQpxiErrNotFound;
    constexpr int32_t kLate = -375077;
    ASSERT_EQ(qvkylsim_injectStatus("qvqpxi_openPXISession", kLate, 0,
                                    QVKYLSIM_ALWAYS | QVKYLSIM_KEEP_RESULT),
              QVKYLSIM_OK);
    TestStatus status;
    // The call reports a failure and still returns a live handle, so the caller has to close it
    // despite the error.
    const uintptr_t session = qvqpxi_openPXISession(0, status.record());
    EXPECT_NE(session, 0u);
    EXPECT_EQ(status.status.code, kLate);
    EXPECT_TRUE(status.keepsInvariant());
    EXPECT_EQ(openCounts().chassisHandles, 1u);

    // Aimed at chassis 1 only; a call that fails by itself reports its own failure.
    ASSERT_EQ(qvkylsim_injectStatusWhere("qvqpxi_openChassisByNumber", nullptr, kLate, 0,
                                         QVKYLSIM_ALWAYS | QVKYLSIM_KEEP_RESULT),
              QVKYLSIM_OK);
    TestStatus late;
    const uintptr_t chassis = qvqpxi_openChassisByNumber(session, 1, late.record());
    EXPECT_NE(chassis, 0u);
    EXPECT_EQ(late.status.code, kLate);
    TestStatus missing;
    // Chassis 7 fails by itself, so its own code wins over the injected one and no handle is made.
    // The count therefore stops at 2: the session and chassis 1.
    EXPECT_EQ(qvqpxi_openChassisByNumber(session, 7, missing.record()), 0u);
    EXPECT_EQ(missing.status.code, kQpxiErrNotFound);
    EXPECT_EQ(openCounts().chassisHandles, 2u);

    // Handles that came with an injected failure are closed like others, and the count returning
    // to 0 shows that none is left open.
    qvqpxi_close(chassis);
    qvqpxi_close(session);
    EXPECT_EQ(openCounts().chassisHandles, 0u);
}

} // namespace
} // namespace qvsim::test
