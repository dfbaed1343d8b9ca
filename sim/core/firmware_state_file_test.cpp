// The firmware versions kept in a file: what an update gave a card is there for the next load,
// by the card's location, and a file that cannot be read keeps nothing.
#include "firmware_state_file.h"

#include "known_attributes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace qvsim::test {
namespace {

CabledPcieCard cardAt(uint8_t bus, uint8_t device, uint8_t function, const char* version)
{
    CabledPcieCard card;
    card.bus = bus;
    card.device = device;
    card.function = function;
    if (version != nullptr) card.texts[kCardAttrFirmwareVersion] = version;
    return card;
}

class FirmwareStateFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device random;
        m_directory = std::filesystem::temp_directory_path() /
                      ("qvkylsim-firmware-" + std::to_string(random()));
        std::filesystem::create_directories(m_directory);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_directory, ignored);
    }

    std::filesystem::path file() const { return m_directory / "firmware.json"; }

    std::filesystem::path m_directory;
};

TEST_F(FirmwareStateFileTest, AVersionKeptForALocationReachesOnlyTheCardThere)
{
    const FirmwareStateFile state(file());
    state.keep(cardAt(3, 11, 2, "26.4.0f12"));
    state.keep(cardAt(5, 0, 1, "1.0.0f0"));
    state.keep(cardAt(3, 11, 2, "26.5.0f1")); // the later update wins
    state.keep(cardAt(7, 0, 0, nullptr));     // a card without a version keeps nothing

    std::vector<CabledPcieCard> cards{cardAt(3, 11, 2, "26.3.0f238"), cardAt(3, 11, 3, "2.0.0f0"),
                                      cardAt(5, 0, 1, nullptr), cardAt(7, 0, 0, nullptr)};
    state.applyTo(cards);
    EXPECT_EQ(cards[0].texts[kCardAttrFirmwareVersion], "26.5.0f1");
    EXPECT_EQ(cards[1].texts[kCardAttrFirmwareVersion], "2.0.0f0");
    EXPECT_EQ(cards[2].texts[kCardAttrFirmwareVersion], "1.0.0f0");
    EXPECT_EQ(cards[3].texts.count(kCardAttrFirmwareVersion), 0u);
}

TEST_F(FirmwareStateFileTest, AMissingOrUnreadableFileKeepsNothing)
{
    const char* const kUnreadable[] = {"", "[1, 2]", "{\"03:0b.2\": 7}", "{\"03:0b.2\": "};
    for (const char* text : kUnreadable) {
        if (*text != '\0') std::ofstream(file(), std::ios::binary | std::ios::trunc) << text;
        std::vector<CabledPcieCard> cards{cardAt(3, 11, 2, "26.3.0f238")};
        FirmwareStateFile(file()).applyTo(cards);
        EXPECT_EQ(cards[0].texts[kCardAttrFirmwareVersion], "26.3.0f238") << text;
    }
    // Keeping over an unreadable file starts it afresh.
    FirmwareStateFile(file()).keep(cardAt(3, 11, 2, "26.4.0f12"));
    std::vector<CabledPcieCard> cards{cardAt(3, 11, 2, "26.3.0f238")};
    FirmwareStateFile(file()).applyTo(cards);
    EXPECT_EQ(cards[0].texts[kCardAttrFirmwareVersion], "26.4.0f12");
}

} // namespace
} // namespace qvsim::test
