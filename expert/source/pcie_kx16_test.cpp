// The PCIe-KX16 as a device: its whole bag with the card's texts from the driver, a build whose
// card steps fail (the item stays unbuilt and the card closed), and the diagnostic.
#include "source/pcie_kx16.h"

#include "confixcpp/exceptions.h"
#include "deps/testing/driver_status_expectations.h"
#include "failing_allocator.h"
#include "qvdrivers/qvcpcie.h"
#include "qvplat/quarks/elevation.h"
#include "source/cabled_pcie_attributes.h"
#include "source/testing/device_test_support.h"

#include <qvkylcfe/cxresult.h>

#include <memory>
#include <string>

namespace devicetest {
namespace {

constexpr uint16_t kCard = 9;

class PcieKx16Test : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        start(R"({"devices": [
            {"kind": 10, "name": "KX16-0", "attributes": {
                "0x2006C00": "QV PCIe-KX16", "0x1006800": 3, "0x1006900": 4, "0x1006A00": 1,
                "0x1006600": 1, "0x2006700": "MR00:01,00", "0x2006800": "Port 0"}}],
          "cabledPcieCards": [{"id": 9, "bus": 3, "device": 4, "function": 1, "attributes": {
                "0x10000200": "QV PCIe-KX16 S/N 01A2B3C4",
                "0x10000300": "Link: x16 Gen3",
                "0x10000400": "26.3.0f238"}}]})");
        m_card = makeCard();
    }

    std::unique_ptr<cPcieKx16> makeCard()
    {
        return std::make_unique<cPcieKx16>(linkManager(), deviceNamed("KX16-0"), m_installChecker,
                                           cabledPcie(), kCard);
    }

    static BagContents builtCard()
    {
        return with(
            with(commonProperties("KX16-0", 10), hostCardProperties("QV PCIe-KX16", 3, 4, 1)),
            {
                {kPropEntryCount, signedLong(1)},
                {kPropEntrySlotPath, text("MR00:01,00")},
                {kPropEntryText, text("Port 0")},
                {kPropCardText, text("QV PCIe-KX16 S/N 01A2B3C4")},
                {kPropFirmwareVersion, text("26.3.0f238")},
                {kPropCardDetailText, text("Link: x16 Gen3")},
                {kPropFirmwareUpdateKind, unsignedLong(1)},
                {kPropFirmwareUpdatable, boolean(true)},
            });
    }

    // The card is closed and the item built in full: a new query reads nothing.
    void expectBuiltAndClosed()
    {
        expectContents(contentsOf(*m_card), builtCard());
        EXPECT_EQ(openCounts().cabledPcieDeviceOpens, 0u);
        const uint64_t reads = linkManagerReads();
        m_card->BuildProperties();
        EXPECT_EQ(linkManagerReads(), reads);
    }

    std::unique_ptr<cPcieKx16> m_card;
};

TEST_F(PcieKx16Test, TheWholeBagWithTheCardsTexts)
{
    m_card->BuildProperties();
    EXPECT_EQ(callsOf("CabledPcie_OpenDeviceByDeviceIdentifier"), 1u);
    EXPECT_EQ(callsOf("CabledPcie_CloseDevice"), 1u);
    expectBuiltAndClosed();
}

// Whichever driver call of the card's own steps fails, the item is left unbuilt with the card
// closed, and the next query builds it whole, the host-card part included.
TEST_F(PcieKx16Test, ACardStepThatFailsLeavesTheItemUnbuiltAndTheCardClosed)
{
    struct Case {
        const char* function;
        uint32_t skip;
    };
    // Each text is a size query and a fetch: three texts, six calls.
    const Case kCases[] = {
        {"CabledPcie_OpenDeviceByDeviceIdentifier", 0},
        {"CabledPcie_GetAttributeUTF8", 0},
        {"CabledPcie_GetAttributeUTF8", 1},
        {"CabledPcie_GetAttributeUTF8", 2},
        {"CabledPcie_GetAttributeUTF8", 3},
        {"CabledPcie_GetAttributeUTF8", 4},
        {"CabledPcie_GetAttributeUTF8", 5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.function) + " after " + std::to_string(c.skip));
        m_card = makeCard();
        injectOnce(c.function, qvcpcie_api::kCabledPcieErrInternal, c.skip);
        driver_test::expectThrows([&] { m_card->BuildProperties(); },
                                  qvcpcie_api::kCabledPcieErrInternal, "l_Result");
        EXPECT_EQ(openCounts().cabledPcieDeviceOpens, 0u);
        EXPECT_EQ(contentsOf(*m_card).count(kPropFirmwareVersion), 0u);

        qvkylsim_resetCallCounts();
        m_card->BuildProperties();
        EXPECT_GT(linkManagerReads(), 0u) << "the whole build runs again";
        EXPECT_EQ(callsOf("CabledPcie_OpenDeviceByDeviceIdentifier"), 1u)
            << "the failed build left no count behind, so this one opens the card";
        expectBuiltAndClosed();
    }
}

// A card that does not report one of its texts fails the build until it does.
TEST_F(PcieKx16Test, ACardWithoutItsTextBuildsOnceTheTextIsThere)
{
    ASSERT_EQ(qvkylsim_removeCardAttribute(kCard, kCabledAttrTextB), QVKYLSIM_OK);
    const int32_t result = hostResultOf([&] { m_card->BuildProperties(); });
    EXPECT_EQ(result, E_FAIL);
    EXPECT_EQ(openCounts().cabledPcieDeviceOpens, 0u);
    ASSERT_EQ(qvkylsim_setCardAttributeText(kCard, kCabledAttrTextB, "Link: x16 Gen3"),
              QVKYLSIM_OK);
    m_card->BuildProperties();
    expectBuiltAndClosed();
}

// What the driver answers is outside input: a text without its NUL ends with the buffer the size
// query asked for, a size larger than the buffer is not believed, and a text that grew since its
// size was asked fails the build until the next query.
TEST_F(PcieKx16Test, DriverTextsThatMisbehave)
{
    struct Case {
        const char* what;
        int32_t fault;
        uint32_t amount;
        const char* cardText; // null: the build fails
    };
    const Case kCases[] = {
        {"without its NUL", QVKYLSIM_FAULT_TEXT_WITHOUT_NUL, 0, "QV PCIe-KX16 S/N 01A2B3C4#"},
        {"a size beyond the buffer", QVKYLSIM_FAULT_COUNT_EXCEEDS_BUFFER, 100000,
         "QV PCIe-KX16 S/N 01A2B3C4"},
        {"grown since its size was asked", QVKYLSIM_FAULT_SIZE_GROWS, 5, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        m_card = makeCard();
        injectFaultOnce("CabledPcie_GetAttributeUTF8", c.fault, c.amount);
        if (c.cardText != nullptr) {
            m_card->BuildProperties();
            EXPECT_EQ(contentsOf(*m_card).at(kPropCardText), text(c.cardText));
            continue;
        }
        EXPECT_EQ(hostResultOf([&] { m_card->BuildProperties(); }), E_OUTOFMEMORY);
        EXPECT_EQ(openCounts().cabledPcieDeviceOpens, 0u);
        m_card->BuildProperties();
        expectBuiltAndClosed();
    }
}

// Running out of memory anywhere in the build (a driver text, a bag write) leaves the item
// unbuilt, the card closed and the answer E_OUTOFMEMORY; the next build completes.
TEST_F(PcieKx16Test, RunningOutOfMemoryLeavesTheItemUnbuiltAndTheCardClosed)
{
    HRESULT result = S_OK;
    const long runs = qvtest::forEachAllocationFailure(
        [&] { result = hostResultOf([&] { m_card->BuildProperties(); }); },
        [&](bool refused) {
            EXPECT_EQ(result, refused ? E_OUTOFMEMORY : S_OK);
            EXPECT_EQ(openCounts().cabledPcieDeviceOpens, 0u);
            if (refused) {
                // Nothing stays half built: a fresh item for the next run.
                m_card->BuildProperties();
                expectContents(contentsOf(*m_card), builtCard());
                m_card = makeCard();
            }
        });
    EXPECT_GT(runs, 10);
    expectBuiltAndClosed();
}

TEST_F(PcieKx16Test, TheDiagnosticReadsTheCardsText)
{
    struct Case {
        const char* what;
        uint32_t flag;
        const char* cardText; // null: as the topology has it
        HRESULT result;
    };
    const Case kCases[] = {
        {"a text", 0, nullptr, S_OK},
        {"an empty text", 0, "", E_FAIL},
        {"a flag", 1, nullptr, CX_E_DIAG_UNSUPPORTED},
        {"another flag", 0x80000000, nullptr, CX_E_DIAG_UNSUPPORTED},
    };
    for (const Case& c : kCases) {
        if (c.cardText != nullptr) {
            ASSERT_EQ(qvkylsim_setCardAttributeText(kCard, kCabledAttrTextA, c.cardText),
                      QVKYLSIM_OK);
        }
        qvkylsim_resetCallCounts();
        std::string text = "left as it was";
        EXPECT_EQ(hostResultOf([&] { m_card->RunDiagnostic(c.flag, text); }), c.result) << c.what;
        EXPECT_EQ(text, "left as it was") << c.what;
        EXPECT_EQ(callsOf("CabledPcie_OpenDeviceByDeviceIdentifier"), c.flag == 0 ? 1u : 0u)
            << c.what;
        EXPECT_EQ(openCounts().cabledPcieDeviceOpens, 0u) << c.what;
    }
    std::string text;
    EXPECT_THROW(m_card->RunDiagnostic(0, text), confixcpp::FailException);
}

TEST_F(PcieKx16Test, ElevationIsThePlatformsAnswer)
{
    EXPECT_EQ(m_card->IsProcessElevated(),
              nQvKylConfixExpert_15_0::nQVPLAT000::quarks::isProcessElevated());
}

} // namespace
} // namespace devicetest
