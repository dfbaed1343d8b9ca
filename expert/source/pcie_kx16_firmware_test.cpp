// The PCIe-KX16's firmware update as a host drives it, through the simulated cabled-PCIe driver:
// the token, the checks of the request and the package before anything reaches the card, the
// update thread loading each image block and applying them, the state the host polls, and what
// the driver's firmware log shows of every update.
#include "source/pcie_kx16.h"

#include "confixcpp/testing/test_binary_image.h"
#include "deps/firmwareImageUtils/testing/package_test_support.h"
#include "qvdrivers/qvcpcie.h"
#include "qvplat/protons/thread/thread_test_support.h"
#include "source/cabled_pcie_attributes.h"
#include "source/firmware_update_state.h"
#include "source/testing/device_test_support.h"
#include "tools/kylpkg/package_writer.h"

#include <watchdog.h>

#include <qvkylcfe/cxexpert.h>
#include <qvkylcfe/cxresult.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace devicetest {
namespace {

using imagetest::ImageLife;
using imagetest::ImageReference;
using imagetest::TestBinaryImage;
using qvcpcie_api::kCabledPcieErrFirmwareLoad;
using qvcpcie_api::kCabledPcieErrInternal;

constexpr uint16_t kCard = 9;
constexpr auto kDeadline = std::chrono::milliseconds(driver_test::kDeadlineMs);
constexpr const char* kLoad = "CabledPcie_LoadFirmwareImage";
constexpr const char* kApply = "CabledPcie_ApplyFirmware";

// The card runs 26.3.0f238; packages are one build newer, the same or one build older.
constexpr const char* kNewer = "26.3.0f239";
constexpr const char* kSame = "26.3.0f238";
constexpr const char* kOlder = "26.3.0f237";

// The two images every package here carries, and their versions as the driver gets them.
std::vector<uint8_t> imageBytes(std::size_t count, uint8_t step)
{
    std::vector<uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(i * step + (i >> 8));
    return bytes;
}
const std::vector<uint8_t> kFpgaImage = imageBytes(1000, 37);
const std::vector<uint8_t> kBootImage = imageBytes(77, 11);
constexpr uint32_t kFpgaVersion = 0x0123C02D; // 1.2.3f45
constexpr uint32_t kBootVersion = 5;

kylpkg::tPackage twoImages(const std::string& version)
{
    kylpkg::tPackage package;
    package.version = version;
    package.images = {{"card", 0, "1.2.3f45", kFpgaImage}, {"card", 7, "5", kBootImage}};
    return package;
}

std::string packageText(const std::string& version)
{
    return kylpkg::writePackage(twoImages(version));
}

// A package text with its FileCRC line made again for what follows it, after a change there.
std::string withFreshFileCrc(const std::string& package)
{
    return firmware_test::withFileCrc(package.substr(package.find("\r\n") + 2));
}

// One entry of the driver's firmware log.
struct FirmwareEvent {
    int32_t kind = 0;
    int32_t status = 0;
    uint32_t target = 0;
    uint32_t version = 0;
    std::vector<uint8_t> bytes;
    uint32_t option = 0;
    uint32_t imageCount = 0;
    bool operator==(const FirmwareEvent&) const = default;
};

FirmwareEvent loaded(uint32_t target, uint32_t version, const std::vector<uint8_t>& bytes)
{
    return {QVKYLSIM_FIRMWARE_LOADED, 0, target, version, bytes};
}
FirmwareEvent loadFailed(uint32_t target, uint32_t version, const std::vector<uint8_t>& bytes,
                         int32_t status)
{
    return {QVKYLSIM_FIRMWARE_LOAD_FAILED, status, target, version, bytes};
}
FirmwareEvent applied(uint32_t option, uint32_t imageCount)
{
    return {QVKYLSIM_FIRMWARE_APPLIED, 0, 0, 0, {}, option, imageCount};
}
FirmwareEvent applyFailed(int32_t status, uint32_t imageCount)
{
    return {QVKYLSIM_FIRMWARE_APPLY_FAILED, status, 0, 0, {}, 0, imageCount};
}
const std::vector<FirmwareEvent> kBothLoaded = {loaded(0, kFpgaVersion, kFpgaImage),
                                                loaded(7, kBootVersion, kBootImage)};

std::vector<FirmwareEvent> with(std::vector<FirmwareEvent> events, const FirmwareEvent& last)
{
    events.push_back(last);
    return events;
}

std::ostream& operator<<(std::ostream& out, const FirmwareEvent& event)
{
    return out << "{kind " << event.kind << ", status " << event.status << ", target "
               << event.target << ", version 0x" << std::hex << event.version << std::dec << ", "
               << event.bytes.size() << " bytes, option " << event.option << ", images "
               << event.imageCount << "}";
}

// Everything the driver logged since the log was last cleared.
std::vector<FirmwareEvent> firmwareLog()
{
    std::vector<FirmwareEvent> events;
    const std::size_t count = qvkylsim_getFirmwareEventCount();
    for (std::size_t i = 0; i < count; ++i) {
        QvKylSimFirmwareEvent raw{};
        EXPECT_EQ(qvkylsim_getFirmwareEvent(i, &raw), QVKYLSIM_OK);
        EXPECT_EQ(raw.cardId, kCard);
        FirmwareEvent event{raw.kind, raw.status, raw.target,    raw.version,
                            {},       raw.option, raw.imageCount};
        if (raw.kind == QVKYLSIM_FIRMWARE_LOADED || raw.kind == QVKYLSIM_FIRMWARE_LOAD_FAILED) {
            event.bytes.resize(raw.byteCount);
            uint64_t size = raw.byteCount;
            EXPECT_EQ(qvkylsim_getFirmwareEventBytes(i, event.bytes.data(), &size), QVKYLSIM_OK);
            EXPECT_EQ(size, raw.byteCount);
        }
        events.push_back(std::move(event));
    }
    return events;
}

// Every call of the cabled-PCIe driver since the counts were reset.
uint64_t cabledPcieCalls()
{
    static const char* const kFunctions[] = {"CabledPcie_OpenSession",
                                             "CabledPcie_CloseSession",
                                             "CabledPcie_GetDevices",
                                             "CabledPcie_OpenDeviceByPciLocation",
                                             "CabledPcie_OpenDeviceByDeviceIdentifier",
                                             "CabledPcie_CloseDevice",
                                             kLoad,
                                             kApply,
                                             "CabledPcie_GetAttributeUTF8",
                                             "CabledPcie_GetAttributeU32",
                                             "CabledPcie_SetAttributeUTF8",
                                             "CabledPcie_SetAttributeU32"};
    uint64_t calls = 0;
    for (const char* function : kFunctions) {
        uint64_t count = 0;
        EXPECT_EQ(qvkylsim_getCallCount(function, &count), QVKYLSIM_OK) << function;
        calls += count;
    }
    return calls;
}

// The calls of a driver function aimed at this card.
QvKylSimArgumentMatch atTheCard()
{
    QvKylSimArgumentMatch match{};
    match.mask = 1u << 1; // (session, id, ...)
    match.value[1] = kCard;
    return match;
}

// A card whose answer to the elevation check the test decides, so that both answers of the gate
// are seen on every platform and whatever rights the test runs with. It also counts the updates
// that have run to their end on their thread, which a test can wait for without reading the
// status (the read releases the update's thread). The count lives outside the card, since the
// card's destruction waits for an update that is still to be counted.
class GatedCard final : public cPcieKx16 {
public:
    GatedCard(iKylManagerWrapper_ex& linkManager, uint32_t handle,
              iTesselInstallChecker& installChecker, iCabledPcieDriverWrapper& cabledPcie,
              uint16_t id, threadtest::WaitableCount& updatesEnded)
        : cPcieKx16(linkManager, handle, installChecker, cabledPcie, id),
          m_updatesEnded(updatesEnded)
    {
    }
    bool IsProcessElevated() override { return elevated; }
    void RunFirmwareUpdate(bool force, IcxSysBinaryImage* image) override
    {
        // Taken while the card is whole: by the end of the update the card may be in its
        // destruction, which waits for this thread.
        threadtest::WaitableCount& ended = m_updatesEnded;
        cPcieKx16::RunFirmwareUpdate(force, image);
        ended.add();
    }
    std::atomic<bool> elevated{true};

private:
    threadtest::WaitableCount& m_updatesEnded;
};

struct UpdateStatus {
    uint32_t state = 0;
    uint32_t percent = 0;
    bool operator==(const UpdateStatus&) const = default;
};
std::ostream& operator<<(std::ostream& out, const UpdateStatus& status)
{
    return out << "{state 0x" << std::hex << status.state << ", percent 0x" << status.percent
               << std::dec << "}";
}
constexpr UpdateStatus kIdle{kFwStateIdle, kFwPercentDone};
constexpr UpdateStatus kUpdating{kFwStateUpdating, kFwPercentUnknown};
constexpr UpdateStatus kSucceeded{kFwStateSucceeded, kFwPercentDone};
constexpr UpdateStatus kFailed{kFwStateFailed, kFwPercentDone};

class FirmwareUpdateTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        start(R"({"devices": [
            {"kind": 10, "name": "KX16-0", "attributes": {
                "0x2006C00": "QV PCIe-KX16", "0x1006800": 3, "0x1006900": 4, "0x1006A00": 1}}],
          "cabledPcieCards": [{"id": 9, "bus": 3, "device": 4, "function": 1, "attributes": {
                "0x10000200": "QV PCIe-KX16 S/N 01A2B3C4",
                "0x10000300": "Link: x16 Gen3",
                "0x10000400": "26.3.0f238"}}]})");
        m_card = makeCard();
    }

    // The card goes before the wrappers it uses, and with it any update it still runs.
    void TearDown() override
    {
        qvkylsim_releaseCalls(nullptr);
        destroyCard();
        DeviceTest::TearDown();
    }

    std::unique_ptr<GatedCard> makeCard()
    {
        return std::make_unique<GatedCard>(linkManager(), deviceNamed("KX16-0"), m_installChecker,
                                           cabledPcie(), kCard, m_updatesEnded);
    }

    // Destroying a card waits for the update it still holds, under the watchdog.
    void destroyCard()
    {
        qvtest::finishesWithin([&] { m_card.reset(); }, "the destruction of the card");
    }
    void replaceCard()
    {
        destroyCard();
        m_card = makeCard();
    }

    // A built card, with the counts and the firmware log cleared: what happens next is the
    // update's alone.
    void buildAndForget()
    {
        m_card->BuildProperties();
        qvkylsim_resetCallCounts();
        qvkylsim_clearFirmwareEvents();
    }

    // What the host gets when it asks for a token; the token is written only with S_OK.
    HRESULT askForToken(std::string& token)
    {
        return hostResultOf([&] { m_card->BeginFirmwareUpdate(token, false, 0); });
    }
    std::string issueToken()
    {
        std::string token;
        EXPECT_EQ(askForToken(token), S_OK);
        return token;
    }

    // What the host gets for an update: S_FALSE when nothing had to be done.
    HRESULT update(const std::string& token, IcxSysBinaryImage* image, bool force = false)
    {
        bool done = false;
        const HRESULT result =
            hostResultOf([&] { m_card->UpdateFirmware(token, force, "", image, done); });
        return result == S_OK && done ? S_FALSE : result;
    }
    HRESULT update(const std::string& token, const std::string& package, bool force = false)
    {
        const ImageReference image(TestBinaryImage::Make(package));
        return update(token, image.get(), force);
    }

    // The status as the host's adapter reads it: the percentage preset to "unknown".
    UpdateStatus statusNow()
    {
        UpdateStatus status{0, kFwPercentUnknown};
        std::string text = "never written";
        EXPECT_EQ(hostResultOf(
                      [&] { m_card->GetFirmwareUpdateStatus(status.state, status.percent, text); }),
                  S_OK);
        EXPECT_EQ(text, "never written");
        return status;
    }

    // One poll as a host makes it. A status read that releases an update's thread waits for that
    // thread, so the poll runs under the watchdog: a read that waits for a running update fails
    // the test by name.
    UpdateStatus poll()
    {
        UpdateStatus status;
        qvtest::finishesWithin([&] { status = statusNow(); }, "GetFirmwareUpdateStatus");
        return status;
    }

    // Polls as a host does until the update has ended; the poll that sees the end releases the
    // update's thread, so the card is closed again once this returns. An update that does not end
    // fails the test when the polls' own deadline has passed; a poll that does not return, when
    // the watchdog's longer one has.
    UpdateStatus waitForTheEnd()
    {
        UpdateStatus status;
        qvtest::finishesWithin(
            [&] {
                const auto deadline = std::chrono::steady_clock::now() + kDeadline;
                for (;;) {
                    status = statusNow();
                    if (status.state != kFwStateUpdating) return;
                    if (std::chrono::steady_clock::now() > deadline) {
                        ADD_FAILURE() << "the update did not end";
                        return;
                    }
                    std::this_thread::yield();
                }
            },
            "polling until the update's end", 2 * kDeadline);
        return status;
    }

    // Starts an update whose first load waits in a hold, then drops the host's reference on its
    // image, as a host may as soon as the update has started. Answers how the image fares.
    std::shared_ptr<ImageLife> startHeldUpdateAndLetGoOfTheImage()
    {
        buildAndForget();
        const std::string token = issueToken();
        holdLoads();
        TestBinaryImage* const image = TestBinaryImage::Make(packageText(kNewer));
        const std::shared_ptr<ImageLife> life = image->life();
        EXPECT_EQ(update(token, image), S_OK);
        EXPECT_EQ(life->references, 2u) << "the host's and the update's";
        image->Release();
        EXPECT_EQ(life->references, 1u);
        EXPECT_FALSE(life->destroyed);
        waitForHeldLoad();
        return life;
    }

    static void holdLoads()
    {
        const QvKylSimArgumentMatch match = atTheCard();
        ASSERT_EQ(qvkylsim_holdCalls(kLoad, &match), QVKYLSIM_OK);
    }
    static void waitForHeldLoad()
    {
        ASSERT_EQ(qvkylsim_waitForHeldCalls(kLoad, 1, driver_test::kDeadlineMs), QVKYLSIM_OK);
    }

    threadtest::WaitableCount m_updatesEnded; // outlives every card
    std::unique_ptr<GatedCard> m_card;
};

// ---- The token ------------------------------------------------------------------------------

TEST_F(FirmwareUpdateTest, ATokenIsAFreshGuidTextIssuedOnlyToAnElevatedProcess)
{
    const std::string first = issueToken();
    ASSERT_EQ(first.size(), 38u) << first;
    for (std::size_t i = 0; i < first.size(); ++i) {
        const char c = first[i];
        if (i == 0)
            EXPECT_EQ(c, '{');
        else if (i == 37)
            EXPECT_EQ(c, '}');
        else if (i == 9 || i == 14 || i == 19 || i == 24)
            EXPECT_EQ(c, '-') << i;
        else
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << first;
    }
    EXPECT_NE(issueToken(), first);

    // Not elevated: refused, the out text left alone, and the token issued before still stands.
    const std::string kept = issueToken();
    m_card->elevated = false;
    std::string token = "left alone";
    EXPECT_EQ(hostResultOf([&] { m_card->BeginFirmwareUpdate(token, true, 7); }),
              CX_E_URI_UNAUTHORIZED);
    EXPECT_EQ(token, "left alone");
    EXPECT_EQ(update(kept, packageText(kSame)), S_FALSE);
}

TEST_F(FirmwareUpdateTest, ARequestIsRefusedUnlessItsTokenIsTheLastIssuedAndItsImageHasBytes)
{
    buildAndForget();
    const std::string first = issueToken();
    const std::string last = issueToken();
    std::string lowered = last;
    for (char& c : lowered)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::string package = packageText(kNewer);

    struct Case {
        const char* what;
        std::string token;
        std::string package;
        HRESULT sizeAnswer;
        HRESULT dataAnswer;
        HRESULT result;
        bool sizeAsked;
    };
    const Case kCases[] = {
        {"an empty token", "", package, S_OK, S_OK, E_INVALIDARG, false},
        {"an earlier token", first, package, S_OK, S_OK, E_INVALIDARG, false},
        {"the token in lowercase", lowered, package, S_OK, S_OK, E_INVALIDARG, false},
        {"the token cut short", last.substr(0, 37), package, S_OK, S_OK, E_INVALIDARG, false},
        {"an empty image", last, "", S_OK, S_OK, E_INVALIDARG, true},
        {"a size the image cannot tell", last, package, E_ACCESSDENIED, S_OK, E_ACCESSDENIED, true},
        {"bytes the image cannot hand out", last, package, S_OK, HRESULT(0x80030001),
         HRESULT(0x80030001), true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const ImageReference image(TestBinaryImage::Make(c.package));
        image->answerSize(c.sizeAnswer);
        image->answerData(c.dataAnswer);
        EXPECT_EQ(update(c.token, image.get()), c.result);
        EXPECT_EQ(image->life()->sizeCalls > 0, c.sizeAsked);
        EXPECT_EQ(image->life()->references, 1u) << "the refused image is not kept";
        EXPECT_EQ(poll(), kIdle);
    }
    EXPECT_EQ(update(last, nullptr), E_INVALIDARG) << "no image at all";
    EXPECT_EQ(cabledPcieCalls(), 0u) << "no refused request reaches the driver";
    EXPECT_EQ(update(last, package), S_OK) << "the last token is the one accepted";
    EXPECT_EQ(waitForTheEnd(), kSucceeded);
}

// ---- The package against the card -----------------------------------------------------------

TEST_F(FirmwareUpdateTest, APackageOfTheCardsVersionOrOlderRunsOnlyWhenForced)
{
    struct Case {
        const char* version;
        bool force;
        HRESULT result;
        uint32_t option; // what applying is told: the force value
    };
    const Case kCases[] = {
        {kNewer, false, S_OK, 0}, {kSame, false, S_FALSE, 0},
        {kSame, true, S_OK, 1},   {kOlder, false, CX_E_FIRMWARE_OLDER_VERSION, 0},
        {kOlder, true, S_OK, 1},  {kNewer, true, S_OK, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.version) + (c.force ? " forced" : ""));
        // Applying made the first image's version the card's: each case starts from the same.
        ASSERT_EQ(qvkylsim_setCardAttributeText(kCard, kCabledAttrFirmwareVersion, kSame),
                  QVKYLSIM_OK);
        replaceCard();
        buildAndForget();
        const std::string token = issueToken();
        EXPECT_EQ(update(token, packageText(c.version), c.force), c.result);
        if (c.result != S_OK) {
            EXPECT_EQ(poll(), kIdle);
            EXPECT_EQ(cabledPcieCalls(), 0u);
            continue;
        }
        EXPECT_EQ(waitForTheEnd(), kSucceeded);
        EXPECT_EQ(firmwareLog(), with(kBothLoaded, applied(c.option, 2)));
        EXPECT_EQ(callsOf("CabledPcie_OpenDeviceByDeviceIdentifier"), 1u);
        EXPECT_EQ(callsOf("CabledPcie_CloseDevice"), 1u);
        EXPECT_EQ(openCounts().cabledPcieDeviceOpens, 0u);
    }
}

// The header is checked whole before the card is touched: a package it refuses answers
// 0x80040387, changes no state and costs not one driver call.
TEST_F(FirmwareUpdateTest, APackageWhoseHeaderIsRefusedNeverReachesTheCard)
{
    const auto written = [](auto change) {
        kylpkg::tPackage package = twoImages(kNewer);
        change(package);
        return kylpkg::writePackage(package);
    };
    std::string damaged = packageText(kNewer);
    damaged[damaged.size() / 2] ^= 0x01;
    std::string lineFeedsOnly = packageText(kNewer);
    lineFeedsOnly.replace(lineFeedsOnly.find("\r\n"), 2, "\n");

    struct Case {
        const char* what;
        std::string package;
    };
    const Case kCases[] = {
        {"another model", written([](auto& p) { p.models = "QV PCIe-KX8, QV PCIe-KX4"; })},
        {"the model cut short", written([](auto& p) { p.models = "QV PCIe-KX1"; })},
        {"format 3", written([](auto& p) { p.format = 3; })},
        {"a version of 0", written([](auto& p) { p.version = "0.0.0d0"; })},
        {"a version that packs to 0", written([](auto& p) { p.version = "26.03.0f239"; })},
        {"a damaged byte", damaged},
        {"a FileCRC line without its CR", lineFeedsOnly},
        {"no PackageVersion line",
         firmware_test::withFileCrc("FileFormat::4\r\nSupportedModelList::QV PCIe-KX16\r\n" +
                                    firmware_test::goodBlock() + "\r\n")},
        {"a header and nothing else", "FileCRC::0\r\n"},
        {"one byte", "F"},
    };
    buildAndForget();
    const std::string token = issueToken();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(update(token, c.package), CX_E_FIRMWARE_BAD_IMAGE);
        EXPECT_EQ(update(token, c.package, true), CX_E_FIRMWARE_BAD_IMAGE) << "forced";
        EXPECT_EQ(poll(), kIdle);
    }
    // An image that hands out no address for its bytes, and one too large for a package: neither
    // is read at all.
    const ImageReference withoutAddress(TestBinaryImage::Make(packageText(kNewer)));
    withoutAddress->reportData(nullptr);
    EXPECT_EQ(update(token, withoutAddress.get()), CX_E_FIRMWARE_BAD_IMAGE);
    const ImageReference tooLarge(TestBinaryImage::Make(packageText(kNewer)));
    tooLarge->reportSize(uint64_t(UINT32_MAX) + 1);
    EXPECT_EQ(update(token, tooLarge.get()), CX_E_FIRMWARE_BAD_IMAGE);
    EXPECT_EQ(poll(), kIdle);

    EXPECT_EQ(cabledPcieCalls(), 0u);
    EXPECT_TRUE(firmwareLog().empty());
    EXPECT_EQ(update(token, packageText(kNewer)), S_OK) << "the token is still good";
    EXPECT_EQ(waitForTheEnd(), kSucceeded);
}

// A package cut anywhere is refused by its CRC before the card hears of it; each cut lies in an
// image of exactly its size, so that any read past its end is caught.
TEST_F(FirmwareUpdateTest, EveryCutOfAPackageIsRefusedBeforeTheCard)
{
    buildAndForget();
    const std::string token = issueToken();
    const std::string package = packageText(kNewer);
    for (std::size_t length = 1; length < package.size(); ++length) {
        const HRESULT result = update(token, package.substr(0, length));
        if (result != CX_E_FIRMWARE_BAD_IMAGE) {
            ADD_FAILURE() << "cut at " << length << " answered 0x" << std::hex << result;
            break;
        }
    }
    EXPECT_EQ(poll(), kIdle);
    EXPECT_EQ(cabledPcieCalls(), 0u);
}

// ---- The update and the states the host polls ---------------------------------------------

TEST_F(FirmwareUpdateTest, WhileTheLoadsAreHeldTheHostSeesTheUpdateRunning)
{
    buildAndForget();
    EXPECT_EQ(poll(), kIdle);
    const std::string token = issueToken();
    holdLoads();
    const ImageReference image(TestBinaryImage::Make(packageText(kNewer)));
    ASSERT_EQ(update(token, image.get()), S_OK);
    waitForHeldLoad();

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(poll(), kUpdating) << "the percentage is left as the host preset it";
    std::string another;
    EXPECT_EQ(hostResultOf([&] { m_card->BeginFirmwareUpdate(another, false, 0); }),
              CX_E_FIRMWARE_WRONG_STATE);
    EXPECT_EQ(update(token, image.get()), E_INVALIDARG) << "an update's thread is held";
    EXPECT_EQ(firmwareLog(), std::vector<FirmwareEvent>{});

    ASSERT_EQ(qvkylsim_releaseCalls(kLoad), QVKYLSIM_OK);
    EXPECT_EQ(waitForTheEnd(), kSucceeded);
    EXPECT_EQ(poll(), kSucceeded);
    EXPECT_EQ(firmwareLog(), with(kBothLoaded, applied(0, 2)));
    EXPECT_EQ(openCounts().cabledPcieDeviceOpens, 0u);

    // After a success no new token is issued for the rest of the item's life; the one issued
    // before is accepted again.
    EXPECT_EQ(hostResultOf([&] { m_card->BeginFirmwareUpdate(another, false, 0); }),
              CX_E_FIRMWARE_WRONG_STATE);
    qvkylsim_clearFirmwareEvents();
    EXPECT_EQ(update(token, image.get(), true), S_OK);
    EXPECT_EQ(waitForTheEnd(), kSucceeded);
    EXPECT_EQ(firmwareLog(), with(kBothLoaded, applied(1, 2)));
}

// Whatever fails inside the update, the thread ends normally, the state is failed, nothing is
// applied after a failed load, and what was loaded before the failure stays in the log.
struct FailureCase {
    const char* name;
    std::string (*package)();
    void (*arm)(TestBinaryImage& image);
    std::vector<FirmwareEvent> log;
    UpdateStatus end;
};
void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string newerPackage()
{
    return packageText(kNewer);
}
// The second block's CRC line with one digit changed: the same length, the wrong CRC.
std::string secondCrcWrong()
{
    std::string package = packageText(kNewer);
    const std::size_t digit = package.rfind("\r\nCRC::") + 7;
    package[digit] = package[digit] == '1' ? '2' : '1';
    return withFreshFileCrc(package);
}
// The second block's payload ends on the file's last byte, so the walk ends before it.
std::string lastBlockUnframed()
{
    std::string package = packageText(kNewer);
    while (package.back() == '\r' || package.back() == '\n')
        package.pop_back();
    return withFreshFileCrc(package);
}
std::string noBlockFrames()
{
    return firmware_test::withFileCrc(
        "FileFormat::4\r\nSupportedModelList::QV PCIe-KX16\r\nPackageVersion::26.3.0f239\r\n"
        "\r\nHardwareTarget::card\r\nByteCount::999\r\n\r\nVersion::1\r\n");
}
void armNothing(TestBinaryImage&) {}

const FailureCase kFailures[] = {
    {"SecondLoadFails",
     newerPackage,
     [](TestBinaryImage&) {
         const QvKylSimArgumentMatch match = atTheCard();
         ASSERT_EQ(qvkylsim_injectStatusWhere(kLoad, &match, kCabledPcieErrFirmwareLoad, 1,
                                              QVKYLSIM_ONCE),
                   QVKYLSIM_OK);
     },
     {kBothLoaded[0], loadFailed(7, kBootVersion, kBootImage, kCabledPcieErrFirmwareLoad)},
     kFailed},
    {"SecondBlocksCrcWrong", secondCrcWrong, armNothing, {kBothLoaded[0]}, kFailed},
    {"FirstLoadFails",
     newerPackage,
     [](TestBinaryImage&) {
         ASSERT_EQ(qvkylsim_setFirmwareLoad(kCard, 0, kCabledPcieErrInternal), QVKYLSIM_OK);
     },
     {loadFailed(0, kFpgaVersion, kFpgaImage, kCabledPcieErrInternal)},
     kFailed},
    {"ApplyFails", newerPackage,
     [](TestBinaryImage&) {
         ASSERT_EQ(qvkylsim_setFirmwareApply(kCard, 0, kCabledPcieErrInternal), QVKYLSIM_OK);
     },
     with(kBothLoaded, applyFailed(kCabledPcieErrInternal, 2)), kFailed},
    {"CardCannotBeOpened",
     newerPackage,
     [](TestBinaryImage&) {
         ASSERT_EQ(qvkylsim_injectStatus("CabledPcie_OpenDeviceByDeviceIdentifier",
                                         kCabledPcieErrInternal, 0, QVKYLSIM_ONCE),
                   QVKYLSIM_OK);
     },
     {},
     kFailed},
    {"ImageBytesRefusedOnTheUpdateThread",
     newerPackage,
     [](TestBinaryImage& image) { image.answerData(E_ACCESSDENIED, 1); },
     {},
     kFailed},
    {"ImageSizeRefusedOnTheUpdateThread",
     newerPackage,
     [](TestBinaryImage& image) { image.answerSize(E_ACCESSDENIED, 1); },
     {},
     kFailed},
    {"NoBlockFrames", noBlockFrames, armNothing, {}, kFailed},
    // Not a failure: the walk ends successfully at the first block that does not frame.
    {"LastBlockDoesNotFrame",
     lastBlockUnframed,
     armNothing,
     {kBothLoaded[0], applied(0, 1)},
     kSucceeded},
};

class FirmwareUpdateFailureTest : public FirmwareUpdateTest,
                                  public testing::WithParamInterface<FailureCase> {};

TEST_P(FirmwareUpdateFailureTest, EndsTheUpdateInItsFinalStateWithWhatReachedTheCard)
{
    const FailureCase& c = GetParam();
    buildAndForget();
    const std::string token = issueToken();
    const ImageReference image(TestBinaryImage::Make(c.package()));
    c.arm(*image);
    ASSERT_EQ(update(token, image.get()), S_OK);
    EXPECT_EQ(waitForTheEnd(), c.end);
    EXPECT_EQ(firmwareLog(), c.log);
    EXPECT_EQ(openCounts().cabledPcieDeviceOpens, 0u);
    EXPECT_EQ(image->life()->references, 1u) << "the update let go of the image";
}

INSTANTIATE_TEST_SUITE_P(InsideTheUpdate, FirmwareUpdateFailureTest, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                             return std::string(info.param.name);
                         });

// After a failed update the host reads the state once; then the same token is accepted again,
// and a new token can be had. Before that read both are refused: while the update runs, and
// after it has failed, until the status is read.
TEST_F(FirmwareUpdateTest, AfterAFailedUpdateTheStatusIsReadOnceBeforeAnythingElse)
{
    buildAndForget();
    const std::string token = issueToken();
    const std::string package = packageText(kNewer);
    const auto failNextLoad = [] {
        ASSERT_EQ(qvkylsim_injectStatus(kLoad, kCabledPcieErrInternal, 0, QVKYLSIM_ONCE),
                  QVKYLSIM_OK);
    };

    // The update waits in its first load, which then fails.
    holdLoads();
    ASSERT_EQ(update(token, package), S_OK);
    waitForHeldLoad();
    std::string another = "left alone";
    EXPECT_EQ(askForToken(another), CX_E_FIRMWARE_WRONG_STATE) << "while the update runs";
    EXPECT_EQ(update(token, package), E_INVALIDARG) << "while the update runs";
    failNextLoad();
    ASSERT_EQ(qvkylsim_releaseCalls(kLoad), QVKYLSIM_OK);
    ASSERT_TRUE(m_updatesEnded.waitFor(1)) << "the update did not end";
    // Failed, and its thread still held: the status has not been read.
    EXPECT_EQ(askForToken(another), CX_E_FIRMWARE_WRONG_STATE) << "failed, status unread";
    EXPECT_EQ(update(token, package), E_INVALIDARG) << "failed, status unread";
    EXPECT_EQ(another, "left alone");
    EXPECT_EQ(firmwareLog(), (std::vector<FirmwareEvent>{
                                 loadFailed(0, kFpgaVersion, kFpgaImage, kCabledPcieErrInternal)}));
    EXPECT_EQ(poll(), kFailed);
    EXPECT_EQ(poll(), kFailed);

    // The same token again, failing again.
    failNextLoad();
    ASSERT_EQ(update(token, package), S_OK);
    EXPECT_EQ(waitForTheEnd(), kFailed);
    EXPECT_EQ(firmwareLog().size(), 2u) << "each failed at its first load";

    // A new token replaces it.
    const std::string fresh = issueToken();
    EXPECT_EQ(update(token, package), E_INVALIDARG);
    qvkylsim_clearFirmwareEvents();
    ASSERT_EQ(update(fresh, package), S_OK);
    EXPECT_EQ(waitForTheEnd(), kSucceeded);
    EXPECT_EQ(firmwareLog(), with(kBothLoaded, applied(0, 2)));
}

// Many hosts at once: the state lock is held through every check and the thread's start, so of
// two requests racing with one token exactly one starts the update and the other is refused.
TEST_F(FirmwareUpdateTest, OfTwoRequestsRacingToStartOneUpdateOnlyOneWins)
{
    buildAndForget();
    const std::string token = issueToken();
    const std::string package = packageText(kNewer);
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        HRESULT a = E_FAIL;
        HRESULT b = E_FAIL;
        qvtest::finishesWithin(
            [&] {
                // Both requests spin at the gate until the other has arrived: no kernel wait that
                // could lose its wake-up stands between them.
                std::atomic<int> arrived = 0;
                const auto request = [&] {
                    arrived.fetch_add(1);
                    while (arrived.load() < 2)
                        std::this_thread::yield();
                    return update(token, package, true);
                };
                std::future<HRESULT> first = std::async(std::launch::async, request);
                std::future<HRESULT> second = std::async(std::launch::async, request);
                a = first.get();
                b = second.get();
            },
            "two racing update requests");
        EXPECT_TRUE((a == S_OK && b == E_INVALIDARG) || (a == E_INVALIDARG && b == S_OK))
            << std::hex << a << " " << b;
        EXPECT_EQ(waitForTheEnd(), kSucceeded);
        EXPECT_EQ(callsOf(kLoad), 2u * uint64_t(round + 1)) << "one update per round";
        EXPECT_EQ(callsOf(kApply), uint64_t(round + 1));
    }
}

// ---- Who keeps what alive -------------------------------------------------------------------

// The host lets go of its image as soon as the update has started: the update's own reference
// keeps it, and the second block is read from it after the host's release.
TEST_F(FirmwareUpdateTest, TheHostMayReleaseTheImageRightAfterTheUpdateStarted)
{
    const std::shared_ptr<ImageLife> life = startHeldUpdateAndLetGoOfTheImage();
    ASSERT_EQ(qvkylsim_releaseCalls(kLoad), QVKYLSIM_OK);
    EXPECT_EQ(waitForTheEnd(), kSucceeded);
    EXPECT_EQ(firmwareLog(), with(kBothLoaded, applied(0, 2))) << "every byte of both images";
    EXPECT_TRUE(life->destroyed) << "the poll that saw the end released the update's reference";
    EXPECT_EQ(life->references, 0u);
}

// Destroying the item while its update runs waits for the update to end: the card is closed,
// everything loaded was applied and the image is let go before the destruction returns.
TEST_F(FirmwareUpdateTest, ReleasingTheItemDuringAnUpdateWaitsUntilItsThreadHasEnded)
{
    const std::shared_ptr<ImageLife> life = startHeldUpdateAndLetGoOfTheImage();
    std::atomic<bool> destroyed = false;
    std::future<void> destruction = std::async(std::launch::async, [&] {
        m_card.reset();
        destroyed = true;
    });
    EXPECT_NE(destruction.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);
    EXPECT_FALSE(destroyed) << "gone while its update waits in a load";
    EXPECT_EQ(qvkylsim_releaseCalls(kLoad), QVKYLSIM_OK);
    qvtest::finishesWithin([&] { destruction.get(); }, "the destruction of the updating item");

    EXPECT_EQ(firmwareLog(), with(kBothLoaded, applied(0, 2)));
    EXPECT_EQ(openCounts().cabledPcieDeviceOpens, 0u);
    EXPECT_TRUE(life->destroyed);
}

// ---- Mended faults ------------------------------------------------------------------------

// The host may update an item it has never asked for properties: the card's version is read
// all the same.
TEST_F(FirmwareUpdateTest, AnUpdateBeforeAnyPropertyQueryKnowsTheCardsVersion)
{
    const std::string token = issueToken();
    EXPECT_EQ(update(token, packageText(kSame)), S_FALSE);
    EXPECT_EQ(update(token, packageText(kOlder)), CX_E_FIRMWARE_OLDER_VERSION);
    EXPECT_EQ(update(token, packageText(kNewer)), S_OK);
    EXPECT_EQ(waitForTheEnd(), kSucceeded);
}

// A thread that cannot be made fails the request and leaves the state as it was: the host may
// try again with the same token, and nothing reached the card.
TEST_F(FirmwareUpdateTest, AnUpdateWhoseThreadCannotBeMadeLeavesTheStateAsItWas)
{
    const std::string package = packageText(kNewer);
    for (const UpdateStatus before : {kIdle, kFailed}) {
        SCOPED_TRACE(testing::Message() << before);
        replaceCard();
        buildAndForget();
        const std::string token = issueToken();
        if (before == kFailed) {
            ASSERT_EQ(qvkylsim_injectStatus(kLoad, kCabledPcieErrInternal, 0, QVKYLSIM_ONCE),
                      QVKYLSIM_OK);
            ASSERT_EQ(update(token, package), S_OK);
            ASSERT_EQ(waitForTheEnd(), kFailed);
        }
        const uint64_t driverCalls = cabledPcieCalls();
        const ImageReference image(TestBinaryImage::Make(package));
        {
            const threadtest::ScopedThreadStartRefusal refusal(
                nQVPLAT000::tThreadStartStep::create);
            EXPECT_EQ(update(token, image.get()), E_FAIL);
            EXPECT_EQ(refusal.refusals(), 1);
        }
        EXPECT_EQ(image->life()->references, 1u) << "the thread object that never ran let go";
        EXPECT_EQ(cabledPcieCalls(), driverCalls);
        EXPECT_EQ(poll(), before);
        ASSERT_EQ(update(token, image.get()), S_OK) << "the same token, a new try";
        ASSERT_EQ(waitForTheEnd(), kSucceeded);
    }
}

// A thread that runs although its priority could not be set counts as started: the request
// succeeds at once (the item does not wait for the update under its state lock) and the update
// runs to its end.
TEST_F(FirmwareUpdateTest, AnUpdateWhoseThreadPriorityCannotBeSetRunsAllTheSame)
{
    buildAndForget();
    const std::string token = issueToken();
    holdLoads();
    // On a thread of its own, so that a request that waits for the update fails the test rather
    // than hanging it: the card is then left to the request and never destroyed.
    std::promise<HRESULT> answer;
    std::future<HRESULT> request = answer.get_future();
    {
        const threadtest::ScopedThreadStartRefusal refusal(
            nQVPLAT000::tThreadStartStep::setPriority);
        std::thread([card = m_card.get(), token, package = packageText(kNewer),
                     answer = std::move(answer)]() mutable {
            const ImageReference image(TestBinaryImage::Make(package));
            bool done = false;
            answer.set_value(
                hostResultOf([&] { card->UpdateFirmware(token, false, "", image.get(), done); }));
        }).detach();
        waitForHeldLoad();
        if (request.wait_for(kDeadline) != std::future_status::ready) {
            ADD_FAILURE() << "the request waits for the update it started";
            static_cast<void>(m_card.release());
            return;
        }
        EXPECT_EQ(refusal.refusals(), 1);
    }
    EXPECT_EQ(request.get(), S_OK);
    EXPECT_EQ(poll(), kUpdating);
    ASSERT_EQ(qvkylsim_releaseCalls(kLoad), QVKYLSIM_OK);
    EXPECT_EQ(waitForTheEnd(), kSucceeded);
    EXPECT_EQ(firmwareLog(), with(kBothLoaded, applied(0, 2)));
}

} // namespace
} // namespace devicetest
