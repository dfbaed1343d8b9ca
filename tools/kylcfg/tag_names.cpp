/*
 * Translates between property tags and the names people use for them. One table serves both
 * directions: tagName finds the name of a tag, parseTag the tag of a name, and nearestTagName
 * offers a name when the text is close to one. Some tags are bases of a run of entries, written
 * with an index in brackets, and all three functions hold that index to kMaxEntryIndex.
 */
#include "tag_names.h"

#include "number_text.h"

#include "common/nearest_word.h"

#include <qvkylcfe/cxproptags.h>

#include <cctype>
#include <cstdio>
#include <vector>

namespace kylcfg {

namespace {

struct tNamedTag {
    uint32_t tag;
    const char* name;
    bool indexed; // a base tag followed by entries 0 to kMaxEntryIndex
};

const tNamedTag kNamedTags[] = {
    {kPropPresent, "Present", false},
    {kPropVendor, "Vendor", false},
    {kPropStatus, "Status", false},
    {kPropCardText, "CardText", false},
    {kPropEnabled, "Enabled", false},
    {kPropRevision, "Revision", false},
    {kPropDeviceClass, "DeviceClass", false},
    {kPropExpertVersion, "ExpertVersion", false},
    {kPropInstanceCount, "InstanceCount", false},
    {kPropComment, "Comment", false},
    {kPropName, "Name", false},
    {kPropDisplayName, "DisplayName", false},
    {kPropKind, "Kind", false},
    {kPropExtra, "Extra", false},
    {kPropEntryCount, "EntryCount", false},
    {kPropEntrySlotPath, "EntrySlotPath", true},
    {kPropEntryText, "EntryText", true},
    {kPropEntryNumberA, "EntryNumberA", true},
    {kPropEntryNumberB, "EntryNumberB", true},
    {kPropPlugInCard, "PlugInCard", false},
    {kPropModel, "Model", false},
    {kPropPciBus, "PciBus", false},
    {kPropPciDevice, "PciDevice", false},
    {kPropPciFunction, "PciFunction", false},
    {kPropBusType, "BusType", false},
    {kPropLocationText, "LocationText", false},
    {kPropSlotNumber, "SlotNumber", false},
    {kPropChassisNumber, "ChassisNumber", false},
    {kPropLinkWidth, "LinkWidth", false},
    {kPropLinkSpeed, "LinkSpeed", false},
    {kPropMaxLinkWidth, "MaxLinkWidth", false},
    {kPropMaxLinkSpeed, "MaxLinkSpeed", false},
    {kPropBridgeFlags, "BridgeFlags", false},
    {kPropSwitchboxTextA, "SwitchboxTextA", false},
    {kPropSwitchboxTextB, "SwitchboxTextB", false},
    {kPropChassisText, "ChassisText", false},
    {kPropFirmwareVersion, "FirmwareVersion", false},
    {kPropCardDetailText, "CardDetailText", false},
    {kPropFirmwareUpdateKind, "FirmwareUpdateKind", false},
    {kPropFirmwareUpdatable, "FirmwareUpdatable", false},
};

// True only when both texts end together: Vendo against Vendor runs out of a but not of b, and is
// refused. The casts matter because std::tolower is undefined for a negative char.
bool sameLetters(const std::string& a, const char* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && b[i] == '\0';
}

} // namespace

std::string tagName(uint32_t tag)
{
    for (const tNamedTag& named : kNamedTags) {
        if (named.tag == tag && !named.indexed) return named.name;
        // The >= test comes first so that the unsigned subtraction cannot wrap. A tag two above
        // kPropEntryText gives EntryText[2].
        if (named.indexed && tag >= named.tag && tag - named.tag <= kMaxEntryIndex)
            return std::string(named.name) + "[" + std::to_string(tag - named.tag) + "]";
    }
    return {};
}

std::string tagHex(uint32_t tag)
{
    // The prefix, eight digits and the final null take 11 of the 16 characters.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(tag));
    return text;
}

std::optional<uint32_t> parseTag(const std::string& text)
{
    // A leading digit settles it as a number: 12ab is refused here and never tried as a name.
    if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0])))
        return parseNumber(text);
    std::string name = text;
    if (name.size() > 5 && sameLetters(name.substr(0, 5), "kProp")) name = name.substr(5);
    std::optional<uint32_t> index;
    if (const std::size_t open = name.find('['); open != std::string::npos) {
        if (name.back() != ']') return std::nullopt;
        // For EntryText[2], open is 9 and the size 12, so one character from position 10 is read.
        // The test above ensures a closing bracket after the opening one, so the length cannot go
        // below zero.
        index = parseNumber(std::string_view(name).substr(open + 1, name.size() - open - 2));
        if (!index || *index > kMaxEntryIndex) return std::nullopt;
        name = name.substr(0, open);
    }
    for (const tNamedTag& named : kNamedTags) {
        if (!sameLetters(name, named.name)) continue;
        if (index && !named.indexed) return std::nullopt;
        // Without an index, a base tag means its entry 0.
        return named.tag + index.value_or(0);
    }
    return std::nullopt;
}

std::optional<std::string> nearestTagName(const std::string& text)
{
    const std::size_t open = text.find('[');
    const std::string base = text.substr(0, open);
    const std::string index = open == std::string::npos ? "" : text.substr(open);
    // An index is kept only when it is one: a slip in the name, not in the index, is named.
    if (!index.empty()) {
        // The length is taken only when the text ends in ], so it has at least two characters; a
        // lone [ gives nullopt.
        const std::optional<uint32_t> entry =
            index.back() == ']' ? parseNumber(std::string_view(index).substr(1, index.size() - 2))
                                : std::nullopt;
        if (!entry || *entry > kMaxEntryIndex) return std::nullopt;
    }
    std::vector<std::string> names;
    // Only names of the same form compete: FirmwareVersoin[1] is compared with indexed names
    // alone, so FirmwareVersion is not offered.
    for (const tNamedTag& named : kNamedTags)
        if (named.indexed == !index.empty()) names.push_back(named.name);
    const std::optional<std::string> meant = qvtool::nearestWord(base, names);
    if (!meant) return std::nullopt;
    return *meant + index;
}

} // namespace kylcfg
