// The text forms kylcfg writes and reads: timestamps, GUIDs, quoted strings, tags by name or
// number, numbers and seconds as options give them, the UTF-8 and UTF-16 of the host contract,
// PCI locations as -s takes them, names in natural order and the columns a text takes.
#include "display_width.h"
#include "item_bags.h"
#include "item_selection.h"
#include "natural_order.h"
#include "number_text.h"
#include "property_text.h"
#include "tag_names.h"
#include "wide_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <optional>
#include <utility>

namespace kylcfg {
namespace {

// Seconds from 1904-01-01 to 1970-01-01.
constexpr int64_t k1970 = 2082844800;

// Each text read as parse reads it: the value, or nullopt for a text it refuses.
template <typename Value, typename Parse>
void expectReadings(Parse parse,
                    std::initializer_list<std::pair<const char*, std::optional<Value>>> cases)
{
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parse(text), expected) << text;
}

TEST(TimestampText, IsUtcInIso8601WithNanosecondsAndNoneForTheZeroTime)
{
    struct Case {
        cxSysAttrTimestampUTC time;
        const char* text;
    };
    // Each time is its fraction, in units of 2^-64 second, then its seconds since 1904, so 1 << 63
    // is half a second. A fraction of 1 prints as zero nanoseconds yet is not the zero time, so it
    // gets a date. The leap day of 2000 starts 951782400 s after 1970, and 86399 s more is its
    // last second. The negative times reach back into 1903, a year of 365 days.
    const Case kCases[] = {
        {{0, 0}, "none"},
        {{1, 0}, "1904-01-01T00:00:00.000000000Z"},
        {{0, k1970}, "1970-01-01T00:00:00.000000000Z"},
        {{uint64_t(1) << 63, k1970 + 951782400 + 86399}, "2000-02-29T23:59:59.500000000Z"},
        {{uint64_t(1) << 62, k1970 + 1782864000}, "2026-07-01T00:00:00.250000000Z"},
        {{0, -1}, "1903-12-31T23:59:59.000000000Z"},
        {{0, -86400LL * 365}, "1903-01-01T00:00:00.000000000Z"},
        {{0, INT64_MAX}, "9223372036854775807 s after 1904-01-01 (beyond the calendar)"},
        {{0, INT64_MIN}, "-9223372036854775808 s after 1904-01-01 (beyond the calendar)"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(timestampText(c.time), c.text) << c.time.seconds << " " << c.time.fraction;
}

TEST(GuidText, IsTheRegistryFormInCapitals)
{
    // The first three fields print as numbers, the last eight bytes in their order, with a hyphen
    // after the first two of them: 85F6, then 87D0AB0D98BD.
    const GUID guid = {
        0x38EDF078, 0x17B2, 0x4986, {0x85, 0xF6, 0x87, 0xD0, 0xAB, 0x0D, 0x98, 0xBD}};
    EXPECT_EQ(guidText(guid), "{38EDF078-17B2-4986-85F6-87D0AB0D98BD}");
    EXPECT_EQ(guidText(GUID{}), "{00000000-0000-0000-0000-000000000000}");
}

TEST(QuotedText, EscapesWhatWouldBreakTheLineAndShowsNullApart)
{
    EXPECT_EQ(quotedText(std::string("a \"b\"\tc\n")), R"("a \"b\"\tc\n")");
    // An empty string must stay distinct from a null one: two quotes against the bare word.
    EXPECT_EQ(quotedText(std::string()), "\"\"");
    EXPECT_EQ(quotedText(std::nullopt), "null");
    // Bytes that are not UTF-8 become U+FFFD instead of breaking the JSON.
    EXPECT_EQ(quotedText(std::string("x\xFFy")), "\"x\xEF\xBF\xBDy\"");
}

TEST(TagNames, ArePublishedNamesAndIndexedEntries)
{
    EXPECT_EQ(tagName(kPropFirmwareVersion), "FirmwareVersion");
    // The base tag itself is entry 0, and offsets up to 4094 are named; 4095 has no name.
    EXPECT_EQ(tagName(kPropEntrySlotPath), "EntrySlotPath[0]");
    EXPECT_EQ(tagName(kPropEntrySlotPath + kMaxEntryIndex), "EntrySlotPath[4094]");
    EXPECT_EQ(tagName(kPropEntrySlotPath + kMaxEntryIndex + 1), "");
    EXPECT_EQ(tagName(0x12345678), "");
    EXPECT_EQ(tagHex(kPropVendor), "0x01004000");
}

TEST(TagNames, AreParsedAsNumbersOrNamesInAnyCase)
{
    // 0x102F000 is 16969728 in decimal, so the first three texts are one tag. Vendor takes no
    // index, and 4095 is one past the last entry. 0x1FFFFFFFF needs 33 bits. kProp alone has no
    // name behind the prefix.
    expectReadings<uint32_t>(parseTag, {{"0x102F000", kPropFirmwareVersion},
                                        {"0X102f000", kPropFirmwareVersion},
                                        {"16969728", kPropFirmwareVersion},
                                        {"FirmwareVersion", kPropFirmwareVersion},
                                        {"kPropFirmwareVersion", kPropFirmwareVersion},
                                        {"chassistext", kPropChassisText},
                                        {"EntryText[2]", kPropEntryText + 2},
                                        {"EntryText", kPropEntryText},
                                        {"EntryText[4094]", kPropEntryText + kMaxEntryIndex},
                                        {"EntryText[4095]", std::nullopt},
                                        {"EntryText[]", std::nullopt},
                                        {"EntryText[2", std::nullopt},
                                        {"Vendor[1]", std::nullopt},
                                        {"FirmwareVersoin", std::nullopt},
                                        {"0x", std::nullopt},
                                        {"0x1FFFFFFFF", std::nullopt},
                                        {"12ab", std::nullopt},
                                        {"", std::nullopt},
                                        {"kProp", std::nullopt}});
}

TEST(NumberText, IsDecimalOrHexadecimalAndNothingElse)
{
    // 010 is ten, not octal eight. 4294967296 and 0x100000000 are both 2^32, one more than
    // uint32_t holds. Empty braces stand for nullopt; signs, blanks and exponents are refused, not
    // skipped.
    expectReadings<uint32_t>(parseNumber, {{"0", 0u},
                                           {"010", 10u},
                                           {"4294967295", UINT32_MAX},
                                           {"0x10", 16u},
                                           {"0XfF", 255u},
                                           {"0xFFFFFFFF", UINT32_MAX},
                                           {"4294967296", {}},
                                           {"0x100000000", {}},
                                           {"-1", {}},
                                           {"+1", {}},
                                           {" 1", {}},
                                           {"1 ", {}},
                                           {"0x", {}},
                                           {"", {}},
                                           {"1e3", {}}});
}

TEST(SecondsText, IsAFiniteNumber)
{
    // 1e400 is beyond the largest double, about 1.8e308, and is refused instead of becoming
    // infinity. -2 is read as it stands, so a caller that needs a positive time must check for
    // itself.
    expectReadings<double>(parseSeconds, {{"0.5", 0.5},
                                          {"10", 10.0},
                                          {"1e3", 1000.0},
                                          {"-2", -2.0},
                                          {"1e400", {}},
                                          {"nan", {}},
                                          {"inf", {}},
                                          {"0x10", {}},
                                          {"", {}},
                                          {"1s", {}}});
}

TEST(WideText, RoundTripsEveryPlaneAndReplacesWhatIsNotText)
{
    const std::string text = "KX16-\xC3\xA9-\xE2\x82\xAC-\xF0\x9F\x94\x8C";
    const tWideText wide = toWide(text);
    // Nine characters of one unit each and a surrogate pair for the emoji make 11.
    EXPECT_EQ(wide.size(), 11u); // the last character takes two units
    EXPECT_EQ(toUtf8(wide.data(), wide.size()), text);
    EXPECT_TRUE(isUtf8(text));

    // In order: a byte UTF-8 never uses, a lead byte with nothing after it, an overlong form of
    // the slash, the surrogate U+D800 in three bytes, and a continuation byte without its lead.
    const char* const kNotUtf8[] = {"\xFF", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "a\x80"};
    for (const char* bad : kNotUtf8) {
        EXPECT_FALSE(isUtf8(bad)) << bad;
        EXPECT_NE(toWide(bad).find(OLECHAR(0xFFFD)), tWideText::npos) << bad;
    }
    const OLECHAR loneSurrogate[] = {OLECHAR('a'), OLECHAR(0xD800), OLECHAR('b')};
    // The literal is split because b is a hex digit and would be taken into the escape before it.
    EXPECT_EQ(toUtf8(loneSurrogate, 3), "a\xEF\xBF\xBD"
                                        "b");
    // A null BSTR counts as an empty string, by the COM convention.
    EXPECT_EQ(bstrText(nullptr), "");
}

TEST(NearestTagName, NamesTheTagASlipIsOfAndKeepsOnlyAnIndexThatIsOne)
{
    struct Case {
        const char* text;
        const char* meant; // nullptr: none
    };
    // A slip in the name is mended with the index kept, but 2*, 4095 and a bracket left open are
    // no index, so nothing is offered. FirmwareVersoin[1] has a good index, but the name it is
    // near takes none.
    const Case kCases[] = {
        {"FirmwareVersoin", "FirmwareVersion"}, {"EntrySlouPath[2]", "EntrySlotPath[2]"},
        {"ChassisTxt", "ChassisText"},          {"EntrySlouPath[2*]", nullptr},
        {"EntrySlouPath[4095]", nullptr},       {"EntrySlouPath[", nullptr},
        {"FirmwareVersoin[1]", nullptr},        {"Frobnicate", nullptr},
    };
    for (const Case& c : kCases) {
        const std::optional<std::string> meant = nearestTagName(c.text);
        EXPECT_EQ(meant, c.meant == nullptr ? std::nullopt : std::optional<std::string>(c.meant))
            << c.text;
    }
}

TEST(PciPattern, TakesWhatLspciTakesAndMatchesTheItemsItNames)
{
    tItemSummary card;
    card.pciBus = 3;
    card.pciDevice = 4;
    card.pciFunction = 1;
    struct Case {
        const char* text;
        bool parses;
        bool matches;
    };
    // Fields are hexadecimal and a bare number is the device, so 03 misses the card at 03:04.1 and
    // 04 finds it. Fields left out or given as * match anything. Device 20 is 32, past the last
    // device 1f; functions end at 7 and buses at ff. Domain 0000 is taken and 1 refused. The nine
    // digits of fffffffff do not fit 32 bits.
    const Case kCases[] = {
        {"03:04.1", true, true},      {"3:4.1", true, true},     {"03:", true, true},
        {"03", true, false},          {"04", true, true},        {".1", true, true},
        {":04", true, true},          {"*:*.*", true, true},     {"0000:03:04.1", true, true},
        {"03:04.2", true, false},     {"02:", true, false},      {"", true, true},
        {"03:20", false, false},      {"03:04.8", false, false}, {"100:", false, false},
        {"1:03:04.1", false, false},  {"0g:", false, false},     {"03:04.1x", false, false},
        {"fffffffff:", false, false},
    };
    for (const Case& c : kCases) {
        std::string reason;
        const std::optional<tPciPattern> pattern = parsePciPattern(c.text, reason);
        ASSERT_EQ(pattern.has_value(), c.parses) << c.text << ": " << reason;
        if (pattern) {
            EXPECT_EQ(pattern->matches(card), c.matches) << c.text;
        } else {
            EXPECT_FALSE(reason.empty()) << c.text;
        }
    }
    // With no PCI fields set, an item is missed even by the empty pattern, which matched the card
    // above.
    tItemSummary placeless;
    std::string reason;
    EXPECT_FALSE(parsePciPattern("", reason)->matches(placeless));
}

TEST(NaturalOrder, CountsRunsOfDigitsByTheirValue)
{
    // Card-2 precedes Card-10 because 2 is less than 10. Equal values still need an order, and the
    // one with fewer zeros goes first: Card-1, Card-01. Capitals precede small letters, so kx
    // comes after KX16-10.
    const char* const kInOrder[] = {"Card",     "Card-1",   "Card-01", "Card-2",  "Card-10",
                                    "Card-10a", "Card-10b", "KX16-2",  "KX16-10", "kx"};
    // All 100 pairs are tried, each name against itself too: that must answer false, as a sort's
    // comparison has to.
    for (std::size_t i = 0; i < std::size(kInOrder); ++i)
        for (std::size_t j = 0; j < std::size(kInOrder); ++j)
            EXPECT_EQ(naturallyBefore(kInOrder[i], kInOrder[j]), i < j)
                << kInOrder[i] << " / " << kInOrder[j];
}

// Columns are neither bytes nor characters: the katakana take nine bytes and three characters for
// six columns. tProgressLine counts its blanks by this width.
TEST(DisplayWidth, CountsTheColumnsATerminalShows)
{
    struct Case {
        const char* text;
        std::size_t width;
    };
    const Case kCases[] = {
        {"", 0},
        {"KX16-A", 6},
        {"\xE3\x83\x9B\xE3\x82\xB9\xE3\x83\x88", 6}, // three katakana, two columns each
        {"\xE5\x8D\xA1-3", 4},                       // a CJK ideograph and two characters
        {"e\xCC\x81", 1},                            // e and a combining acute accent
        {"\xC3\x9C", 1},                             // a precomposed U with diaeresis
        {"\xF0\x9F\x94\x8C", 2},                     // an emoji
        {"\xFF", 1},                                 // a byte that is no UTF-8: U+FFFD
        {"a\tb", 2},                                 // a control character: none
    };
    for (const Case& c : kCases)
        EXPECT_EQ(displayWidth(c.text), c.width) << c.text;
}

} // namespace
} // namespace kylcfg
