// Every entry point of the four driver libraries that the expert calls, made to answer each code
// it may answer once: the codes the expert tolerates there, every failure code of its library, a
// warning and a failure code no table knows. Each row names the host operation that reaches the
// call; the answer expected of that operation follows from the host contract's translation
// table and the wrappers' rules, written out below, not from what the code does. After every
// failure the same expert serves the next call without the fault, and a failure leaves nothing
// open once the adapter is gone (the library's own handle stays open only when the failing call
// was the one meant to close it). The program prints what each code came to. (The chassis query
// library's cancel and close answer nothing, so there is no code for them to answer.)
#include "expert_firmware_host.h"

#include "confixcpp/testing/test_binary_image.h"
#include "qvdrivers/qvcpcie.h"
#include "qvdrivers/qvkylmgr.h"
#include "qvdrivers/qvpcibrd.h"
#include "qvdrivers/qvqpxi.h"
#include "source/testing/status_translation_rows.h"

#include <qvkylcfe/qvkylcfe.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using namespace e2e;
using adaptertest::RecordingReceiver;
using imagetest::ImageReference;
using imagetest::TestBinaryImage;

namespace {

constexpr int32_t kWarning = 1;
constexpr int32_t kUnknownFailure = -12345;

// The failure codes each library's contract names.
const std::vector<int32_t> kLinkManagerFailures = {-388801, -388802, -388803,
                                                   -388804, -388805, -388806};
const std::vector<int32_t> kBridgeFailures = {-313001, -313002, -313003, -313004,
                                              -313005, -313006, -313007, -313008};
const std::vector<int32_t> kCabledPcieFailures = {-388831, -388832, -388833, -388834, -388835,
                                                  -388836, -388837, -388838, -388839, -388840};
const std::vector<int32_t> kChassisQueryFailures = {-375001, -375002, -375003,
                                                    -375004, -375005, -375006};

constexpr const char* kChassisWait = "qvqpxi_waitForSessionInvalidation";

// Where the built-in PCIe-KX16 sits and what the cabled-PCIe driver calls it.
constexpr uint8_t kKx16Bus = 0x03;
constexpr uint8_t kKx16Device = 0x0B;
constexpr uint8_t kKx16Function = 0x02;

// Attributes the rows aim at.
constexpr uint32_t kLinkAttrKind = 0x1006700;
constexpr uint32_t kLinkAttrName = 0x2006900;
constexpr uint32_t kLinkAttrExtra = 0x1006B00;
constexpr uint32_t kLinkAttrPciBus = 0x1006800;
constexpr uint32_t kLinkAttrHostText = 0x2006C00;
constexpr uint32_t kLinkAttrChassisText = 0x2006D00;
constexpr uint32_t kCardAttrFirmwareVersion = 0x10000400;

uint64_t callsOf(const char* function)
{
    uint64_t count = 0;
    EXPECT_EQ(qvkylsim_getCallCount(function, &count), QVKYLSIM_OK) << function;
    return count;
}

// Whether one of the function's recent calls answered code.
bool answered(const char* function, int32_t code)
{
    uint32_t count = 0;
    if (qvkylsim_getRecentCallCount(function, &count) != QVKYLSIM_OK) return false;
    for (uint32_t i = 0; i < count; ++i) {
        QvKylSimCallRecord call{};
        if (qvkylsim_getRecentCall(function, i, &call) == QVKYLSIM_OK && call.status == code)
            return true;
    }
    return false;
}

uint32_t deviceHandle(const char* name)
{
    uint32_t handle = 0;
    EXPECT_EQ(qvkylsim_findDevice(name, &handle), QVKYLSIM_OK) << name;
    return handle;
}

// A device's attribute, for the link manager's calls (session, device, attribute).
QvKylSimArgumentMatch deviceAttribute(const char* device, uint32_t attribute)
{
    QvKylSimArgumentMatch match{};
    match.mask = (1u << 1) | (1u << 2);
    match.value[1] = deviceHandle(device);
    match.value[2] = attribute;
    return match;
}

// One adapter as a host holds it. The sink outlives the adapter, which may hold it.
struct Host {
    RecordingSink sink;
    std::optional<Faces> faces;
    std::string token;
    ImageReference image;
    // Calls of the chassis wait before the latest Initialize.
    uint64_t chassisWaitsBefore = 0;

    IcxSysExpert& expert() { return *faces->expert.Get(); }
    IcxSysExpertFirmware& firmware() { return *faces->firmware.Get(); }

    HRESULT initialize()
    {
        chassisWaitsBefore = callsOf(kChassisWait);
        return expert().Initialize();
    }
};

// Arrangements, made without a fault.

void adapterOnly(Host& host)
{
    host.faces.emplace(newExpert());
    ASSERT_EQ(host.faces->plugPlay->SetNotificationSink(&host.sink), S_OK);
}

void serving(Host& host)
{
    adapterOnly(host);
    ASSERT_EQ(host.initialize(), S_OK);
}

void listed(Host& host)
{
    serving(host);
    IcxSysEnumStringList* names = nullptr;
    ASSERT_EQ(host.expert().EnumItemNames(&names, 0), S_OK);
    ASSERT_EQ(takeNames(names), kDefaultItems);
}

// Every bag built, so that the switchbox holds the chassis text it was built with.
void built(Host& host)
{
    listed(host);
    RecordingReceiver receiver;
    ASSERT_EQ(host.expert().GetAllItemPropertyBags(&receiver), S_OK);
}

// Built, with the worker waiting in its chassis session.
void waiting(Host& host)
{
    built(host);
    ASSERT_EQ(qvkylsim_waitForCallCount(kChassisWait, host.chassisWaitsBefore + 1,
                                        driver_test::kDeadlineMs),
              QVKYLSIM_OK);
}

void tokenIssued(Host& host)
{
    listed(host);
    host.token = issueToken(host.firmware());
    ASSERT_FALSE(host.token.empty());
    host.image.reset(TestBinaryImage::Make(packageNewerThanTheCard()));
}

// What the host sees.

void expectAllItemsListed(Host& host)
{
    IcxSysEnumStringList* names = nullptr;
    EXPECT_EQ(host.expert().EnumItemNames(&names, 0), S_OK);
    EXPECT_EQ(takeNames(names), kDefaultItems);
}

void expectBag(Host& host, const OLECHAR* name)
{
    CQVComPtr<IcxSysPropertyBag> bag;
    ASSERT_EQ(host.expert().GetItemPropertyBag(name, bag.Put()), S_OK);
    const Wide wanted(name);
    EXPECT_EQ(textOf(bag.Get(), kPropName), std::string(wanted.begin(), wanted.end()));
    if (wanted == kKx16) {
        EXPECT_EQ(textOf(bag.Get(), kPropFirmwareVersion), "26.3.0f238");
    }
}

// A chassis change that alters the switchbox's chassis text reaches the host as a notice: the
// worker of the expert that serves is at work.
void expectAChassisChangeNoticed(Host& host)
{
    RecordingReceiver receiver;
    ASSERT_EQ(host.expert().GetAllItemPropertyBags(&receiver), S_OK);
    ASSERT_EQ(qvkylsim_waitForCallCount(kChassisWait, host.chassisWaitsBefore + 1,
                                        driver_test::kDeadlineMs),
              QVKYLSIM_OK);
    const std::size_t before = host.sink.deliveries().size();
    ASSERT_EQ(qvkylsim_setChassisText(1, ("Chassis 1, change " + std::to_string(before)).c_str()),
              QVKYLSIM_OK);
    ASSERT_EQ(qvkylsim_invalidateChassisSessions(nullptr), QVKYLSIM_OK);
    ASSERT_TRUE(host.sink.waitFor(before + 1));
    EXPECT_EQ(host.sink.deliveries().back().names, std::vector<Wide>{kSwitchbox});
}

// How a code of a row becomes the host's answer, by the host contract.
enum class Rule {
    // A failure leaves the operation as its translation (driver table, then platform table); a
    // warning is success.
    Translated,
    // The expert is being built and none exists yet to translate: every failure is E_FAIL.
    BeforeAnExpert,
    // The operation does not look at the result.
    Ignored,
    // The call runs on the update's thread: UpdateFirmware answers S_OK and the state the host
    // polls ends failed for a failure, succeeded otherwise.
    UpdateState,
    // The call is the plug-and-play worker's: the host's operation succeeds; after a failure the
    // worker tries again on a fresh session within about a second and looks at every device, so
    // that a chassis change still reaches the host; a warning lets it go on at once.
    WorkerRecovers,
    // The link manager's size query, whose answer is not looked at: a failed one leaves the count
    // at 0, and the fetch into no room answers kKylManErrBufferTooSmall, which is translated.
    SizeQueryIgnored,
};

// A code the expert handles on its own, and the answer the host then sees.
struct Tolerated {
    int32_t code;
    HRESULT answer;
};

struct Site {
    const char* function;
    const char* reachedBy;
    void (*arrange)(Host&);
    // The host operation that reaches the call: its answer, or for Rule::UpdateState the state the
    // update ended in.
    HRESULT (*operation)(Host&);
    Rule rule;
    const std::vector<int32_t>* failures;
    std::vector<Tolerated> tolerated;
    // After a failure, or a failure code the expert does not tolerate, the same adapter serves
    // the next call without the fault. None for the worker's calls: the worker shows that it went
    // on by itself.
    void (*afterwards)(Host&);
    // Which of the function's calls answers the code: those that match, after skipCalls of them.
    QvKylSimArgumentMatch (*aim)() = nullptr;
    uint32_t skipCalls = 0;
    // The failing call is the one that closes a session or device: the library keeps it open.
    bool closes = false;
    // The operation changes the chassis: the worker that goes on tells the host of it.
    bool changesTheChassis = false;
};

bool tolerates(const Site& site, int32_t code)
{
    return std::any_of(site.tolerated.begin(), site.tolerated.end(),
                       [&](const Tolerated& tolerated) { return tolerated.code == code; });
}

HRESULT expectedAnswer(const Site& site, int32_t code)
{
    for (const Tolerated& tolerated : site.tolerated)
        if (tolerated.code == code) return tolerated.answer;
    switch (site.rule) {
    case Rule::Translated:
        return code < 0 ? HRESULT(experttest::translatedResultOf(code)) : S_OK;
    case Rule::BeforeAnExpert:
        return code < 0 ? E_FAIL : S_OK;
    case Rule::UpdateState:
        return HRESULT(code < 0 ? kFwStateFailed : kFwStateSucceeded);
    case Rule::SizeQueryIgnored:
        return code < 0
                   ? HRESULT(experttest::translatedResultOf(qvkylmgr_api::kKylManErrBufferTooSmall))
                   : S_OK;
    case Rule::Ignored:
    case Rule::WorkerRecovers:
        return S_OK;
    }
    return S_OK;
}

HRESULT initialize(Host& host)
{
    return host.initialize();
}

HRESULT listItems(Host& host)
{
    IcxSysEnumStringList* names = nullptr;
    const HRESULT answer = host.expert().EnumItemNames(&names, 0);
    takeNames(answer == S_OK ? names : nullptr);
    return answer;
}

template <const OLECHAR* const* kName> HRESULT bagOfItem(Host& host)
{
    CQVComPtr<IcxSysPropertyBag> bag;
    return host.expert().GetItemPropertyBag(*kName, bag.Put());
}

template <const OLECHAR* const* kName> void expectBagOfItem(Host& host)
{
    expectBag(host, *kName);
}

HRESULT switchboxChassisTextNow(Host& host)
{
    const uint32_t tag = kPropChassisText;
    CQVComPtr<IcxSysPropertyBag> bag;
    return host.expert().GetItemAttributes(kSwitchbox, 1, &tag, FALSE, bag.Put());
}

HRESULT shutdown(Host& host)
{
    return host.expert().Shutdown();
}

HRESULT updateToTheEnd(Host& host)
{
    EXPECT_EQ(updateCard(host.firmware(), host.token, host.image.get()), S_OK);
    return HRESULT(pollUntilTheUpdateEnds(host.firmware()));
}

// A chassis change the worker meets in its look for a cancel.
HRESULT changeTheChassis(Host& host)
{
    static_cast<void>(host);
    EXPECT_EQ(qvkylsim_setChassisText(1, "Chassis 1, changed"), QVKYLSIM_OK);
    EXPECT_EQ(qvkylsim_invalidateChassisSessions(nullptr), QVKYLSIM_OK);
    return S_OK;
}

void initializeAgain(Host& host)
{
    ASSERT_EQ(host.initialize(), S_OK);
    expectAllItemsListed(host);
}

void updateAgain(Host& host)
{
    host.token = issueToken(host.firmware());
    EXPECT_EQ(updateToTheEnd(host), HRESULT(kFwStateSucceeded));
}

const Site kSites[] = {
    // The link manager.
    {"kylManager_initialize",
     "the first Initialize",
     adapterOnly,
     initialize,
     Rule::BeforeAnExpert,
     &kLinkManagerFailures,
     {{qvkylmgr_api::kKylManWarnUnavailable, S_OK}},
     initializeAgain},
    {"kylManager_initialize",
     "an Initialize replacing an expert",
     listed,
     initialize,
     Rule::Translated,
     &kLinkManagerFailures,
     {{qvkylmgr_api::kKylManWarnUnavailable, S_OK}},
     expectAllItemsListed},
    {"kylManager_finalize",
     "Shutdown",
     listed,
     shutdown,
     Rule::Ignored,
     &kLinkManagerFailures,
     {},
     initializeAgain,
     nullptr,
     0,
     true},
    {"kylManager_getDeviceHandles",
     "the first EnumItemNames (size query)",
     serving,
     listItems,
     Rule::SizeQueryIgnored,
     &kLinkManagerFailures,
     {},
     expectAllItemsListed},
    {"kylManager_getDeviceHandles",
     "the first EnumItemNames (fetch)",
     serving,
     listItems,
     Rule::Translated,
     &kLinkManagerFailures,
     {},
     expectAllItemsListed,
     nullptr,
     1},
    // An unavailable kind is no kind the factory publishes: the item is not listed.
    {"kylManager_getDeviceAttributeI32",
     "the first EnumItemNames (a device's kind)",
     serving,
     listItems,
     Rule::Translated,
     &kLinkManagerFailures,
     {{qvkylmgr_api::kKylManErrAttributeUnavailable, S_OK}},
     expectAllItemsListed,
     [] { return deviceAttribute("HostCard-1", kLinkAttrKind); }},
    // Read again when the item is made: no kind the factory makes an item of fails the listing.
    {"kylManager_getDeviceAttributeI32",
     "the first EnumItemNames (a device's kind, again)",
     serving,
     listItems,
     Rule::Translated,
     &kLinkManagerFailures,
     {{qvkylmgr_api::kKylManErrAttributeUnavailable, E_FAIL}},
     expectAllItemsListed,
     [] { return deviceAttribute("HostCard-1", kLinkAttrKind); },
     1},
    // A host card whose place is unavailable is looked for at bus 0xFF, where the driver serves
    // no card: a plain host card.
    {"kylManager_getDeviceAttributeI32",
     "the first EnumItemNames (the PCIe-KX16's bus)",
     serving,
     listItems,
     Rule::Translated,
     &kLinkManagerFailures,
     {{qvkylmgr_api::kKylManErrAttributeUnavailable, S_OK}},
     expectAllItemsListed,
     [] { return deviceAttribute("KX16-0", kLinkAttrPciBus); }},
    {"kylManager_getDeviceAttributeI32",
     "GetItemPropertyBag (a host card's extra number)",
     listed,
     bagOfItem<&kHostCard>,
     Rule::Translated,
     &kLinkManagerFailures,
     {{qvkylmgr_api::kKylManErrAttributeUnavailable, S_OK}},
     expectBagOfItem<&kHostCard>,
     [] { return deviceAttribute("HostCard-1", kLinkAttrExtra); }},
    // An unavailable name is "_"; the item made for it reads its name again.
    {"kylManager_getDeviceAttributeUTF8",
     "the first EnumItemNames (a device's name)",
     serving,
     listItems,
     Rule::Translated,
     &kLinkManagerFailures,
     {{qvkylmgr_api::kKylManErrAttributeUnavailable, S_OK}},
     expectAllItemsListed,
     [] { return deviceAttribute("HostCard-1", kLinkAttrName); }},
    {"kylManager_getDeviceAttributeUTF8",
     "the first EnumItemNames (the name of the item made)",
     serving,
     listItems,
     Rule::Translated,
     &kLinkManagerFailures,
     {{qvkylmgr_api::kKylManErrAttributeUnavailable, S_OK}},
     expectAllItemsListed,
     [] { return deviceAttribute("HostCard-1", kLinkAttrName); },
     1},
    {"kylManager_getDeviceAttributeUTF8",
     "GetItemPropertyBag (a host card's text)",
     listed,
     bagOfItem<&kHostCard>,
     Rule::Translated,
     &kLinkManagerFailures,
     {{qvkylmgr_api::kKylManErrAttributeUnavailable, S_OK}},
     expectBagOfItem<&kHostCard>,
     [] { return deviceAttribute("HostCard-1", kLinkAttrHostText); }},
    {"kylManager_getDeviceAttributeUTF8",
     "GetItemAttributes without deferral (the switchbox's chassis text)",
     built,
     switchboxChassisTextNow,
     Rule::Translated,
     &kLinkManagerFailures,
     {{qvkylmgr_api::kKylManErrAttributeUnavailable, S_OK}},
     expectBagOfItem<&kSwitchbox>,
     [] { return deviceAttribute("Switchbox-0", kLinkAttrChassisText); }},

    // The bridge library, through the system controller's build. A slot path it does not know
    // is no failure of the lookup, but the address of no bridge then is.
    {"QvPciBrd_OpenSession",
     "GetItemPropertyBag (the system controller)",
     listed,
     bagOfItem<&kSystemController>,
     Rule::Translated,
     &kBridgeFailures,
     {},
     expectBagOfItem<&kSystemController>},
    {"QvPciBrd_FindBridgeBySlotPath",
     "GetItemPropertyBag (the system controller)",
     listed,
     bagOfItem<&kSystemController>,
     Rule::Translated,
     &kBridgeFailures,
     {{qvpcibrd_api::kPciBrdErrNotFound, E_FAIL}},
     expectBagOfItem<&kSystemController>},
    {"QvPciBrd_GetBridgeAddress",
     "GetItemPropertyBag (the system controller)",
     listed,
     bagOfItem<&kSystemController>,
     Rule::Translated,
     &kBridgeFailures,
     {},
     expectBagOfItem<&kSystemController>},
    {"QvPciBrd_CloseSession",
     "GetItemPropertyBag (the system controller)",
     listed,
     bagOfItem<&kSystemController>,
     Rule::Ignored,
     &kBridgeFailures,
     {},
     expectBagOfItem<&kSystemController>,
     nullptr,
     0,
     true},

    // The cabled-PCIe driver.
    {"CabledPcie_OpenSession",
     "the first Initialize",
     adapterOnly,
     initialize,
     Rule::BeforeAnExpert,
     &kCabledPcieFailures,
     {},
     initializeAgain},
    {"CabledPcie_OpenSession",
     "an Initialize replacing an expert",
     listed,
     initialize,
     Rule::Translated,
     &kCabledPcieFailures,
     {},
     expectAllItemsListed},
    {"CabledPcie_CloseSession",
     "Shutdown",
     listed,
     shutdown,
     Rule::Ignored,
     &kCabledPcieFailures,
     {},
     initializeAgain,
     nullptr,
     0,
     true},
    // No card the driver serves at that place: the host card is a plain one.
    {"CabledPcie_OpenDeviceByPciLocation",
     "the first EnumItemNames (the PCIe-KX16's place)",
     serving,
     listItems,
     Rule::Translated,
     &kCabledPcieFailures,
     {{qvcpcie_api::kCabledPcieErrNoDevice, S_OK}},
     expectAllItemsListed,
     [] {
         QvKylSimArgumentMatch match{};
         match.mask = (1u << 1) | (1u << 2) | (1u << 3);
         match.value[1] = kKx16Bus;
         match.value[2] = kKx16Device;
         match.value[3] = kKx16Function;
         return match;
     }},
    {"CabledPcie_CloseDevice",
     "the first EnumItemNames (the factory's open of the card)",
     serving,
     listItems,
     Rule::Ignored,
     &kCabledPcieFailures,
     {},
     expectAllItemsListed,
     nullptr,
     0,
     true},
    {"CabledPcie_OpenDeviceByDeviceIdentifier",
     "GetItemPropertyBag (the PCIe-KX16)",
     listed,
     bagOfItem<&kKx16>,
     Rule::Translated,
     &kCabledPcieFailures,
     {},
     expectBagOfItem<&kKx16>},
    // The size query goes on after kCabledPcieErrBufferTooSmall; when it leaves the size at 0 the
    // fetch into no room answers that code, which is E_OUTOFMEMORY.
    {"CabledPcie_GetAttributeUTF8",
     "GetItemPropertyBag (the PCIe-KX16's version, size query)",
     listed,
     bagOfItem<&kKx16>,
     Rule::Translated,
     &kCabledPcieFailures,
     {{qvcpcie_api::kCabledPcieErrBufferTooSmall, E_OUTOFMEMORY}},
     expectBagOfItem<&kKx16>,
     [] {
         QvKylSimArgumentMatch match{};
         match.mask = 1u << 2;
         match.value[2] = kCardAttrFirmwareVersion;
         return match;
     }},
    {"CabledPcie_GetAttributeUTF8",
     "GetItemPropertyBag (the PCIe-KX16's version, fetch)",
     listed,
     bagOfItem<&kKx16>,
     Rule::Translated,
     &kCabledPcieFailures,
     {},
     expectBagOfItem<&kKx16>,
     [] {
         QvKylSimArgumentMatch match{};
         match.mask = 1u << 2;
         match.value[2] = kCardAttrFirmwareVersion;
         return match;
     },
     1},
    {"CabledPcie_LoadFirmwareImage",
     "UpdateFirmware, then GetFirmwareUpdateStatus",
     tokenIssued,
     updateToTheEnd,
     Rule::UpdateState,
     &kCabledPcieFailures,
     {},
     updateAgain},
    {"CabledPcie_ApplyFirmware",
     "UpdateFirmware, then GetFirmwareUpdateStatus",
     tokenIssued,
     updateToTheEnd,
     Rule::UpdateState,
     &kCabledPcieFailures,
     {},
     updateAgain},

    // The chassis query library, which only the worker calls.
    {"qvqpxi_openPXISession",
     "Initialize (the worker's session)",
     adapterOnly,
     initialize,
     Rule::WorkerRecovers,
     &kChassisQueryFailures,
     {},
     nullptr},
    {"qvqpxi_waitForSessionInvalidation",
     "Initialize (the worker's wait)",
     adapterOnly,
     initialize,
     Rule::WorkerRecovers,
     &kChassisQueryFailures,
     {},
     nullptr,
     [] {
         QvKylSimArgumentMatch match{};
         match.mask = 1u << 1;
         match.value[1] = qvqpxi_api::kQpxiWaitForever;
         return match;
     }},
    {"qvqpxi_waitForSessionInvalidation",
     "a chassis change (the worker's look for a cancel)",
     waiting,
     changeTheChassis,
     Rule::WorkerRecovers,
     &kChassisQueryFailures,
     {},
     nullptr,
     [] {
         QvKylSimArgumentMatch match{};
         match.mask = 1u << 1;
         match.value[1] = 0;
         return match;
     },
     0,
     false,
     true},
};

void PrintTo(const Site& site, std::ostream* out)
{
    *out << site.function << " through " << site.reachedBy;
}

class ExpertDriverFaultTest : public ExpertHostTest, public ::testing::WithParamInterface<Site> {};

// The worker after a code of a Rule::WorkerRecovers row: at work, a failure or not. A chassis
// change the failing call met is told once the worker has a session again.
void expectTheWorker(const Site& site, Host& host)
{
    experttest::expectExpertThreads(3);
    if (site.changesTheChassis) {
        ASSERT_TRUE(host.sink.waitFor(1));
        EXPECT_EQ(host.sink.deliveries().back().names, std::vector<Wide>{kSwitchbox});
        return;
    }
    expectAChassisChangeNoticed(host);
}

} // namespace

TEST_P(ExpertDriverFaultTest, EachCodeGivesTheAnswerOfTheTablesAndTheNextCallWorks)
{
    const Site& site = GetParam();
    std::vector<int32_t> codes = *site.failures;
    codes.push_back(kWarning);
    codes.push_back(kUnknownFailure);
    for (const Tolerated& tolerated : site.tolerated)
        if (std::find(codes.begin(), codes.end(), tolerated.code) == codes.end())
            codes.push_back(tolerated.code);

    std::string record = std::string(site.function) + " through " + site.reachedBy + ":";
    for (const int32_t code : codes) {
        SCOPED_TRACE(testing::Message() << site.function << " answering " << code);
        ASSERT_EQ(qvkylsim_reset(), QVKYLSIM_OK);
        {
            Host host;
            site.arrange(host);
            ASSERT_FALSE(HasFatalFailure());
            const uint64_t before = callsOf(site.function);
            if (site.aim != nullptr) {
                const QvKylSimArgumentMatch match = site.aim();
                ASSERT_EQ(qvkylsim_injectStatusWhere(site.function, &match, code, site.skipCalls,
                                                     QVKYLSIM_ONCE),
                          QVKYLSIM_OK);
            } else {
                ASSERT_EQ(qvkylsim_injectStatus(site.function, code, site.skipCalls, QVKYLSIM_ONCE),
                          QVKYLSIM_OK);
            }

            const HRESULT answer = site.operation(host);
            const HRESULT expected = expectedAnswer(site, code);
            EXPECT_EQ(answer, expected) << std::hex << answer << " instead of " << expected;
            record += " " + std::to_string(code) + "=" + [&] {
                char text[16];
                std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(answer));
                return std::string(text);
            }();
            if (site.rule == Rule::WorkerRecovers) expectTheWorker(site, host);
            // The call was reached and answered the code (a blocking wait with a warning is still
            // waiting, and the worker's own notice showed it went on).
            ASSERT_EQ(qvkylsim_waitForCallCount(site.function, before + 1 + site.skipCalls,
                                                driver_test::kDeadlineMs),
                      QVKYLSIM_OK);
            if (code < 0) {
                EXPECT_TRUE(answered(site.function, code)) << "the fault was not met";
            }

            const bool failed = site.rule == Rule::UpdateState ? code < 0 : FAILED(answer);
            if (site.afterwards != nullptr && (failed || (code < 0 && !tolerates(site, code))))
                site.afterwards(host);
            if (host.faces) {
                EXPECT_EQ(host.expert().Shutdown(), S_OK);
                host.faces->release();
            }
        }
        if (!(site.closes && code < 0)) experttest::expectNothingLeft();
        if (HasFailure()) break;
    }
    std::printf("%s\n", record.c_str());
}

INSTANTIATE_TEST_SUITE_P(DriverEntryPoints, ExpertDriverFaultTest, ::testing::ValuesIn(kSites),
                         [](const ::testing::TestParamInfo<Site>& info) {
                             std::string name = info.param.function;
                             name += "_" + std::to_string(info.index);
                             return name;
                         });
