/*
 * Converts slot paths between their text and the root-and-hops form. text() and parseSlotPath
 * share one fixed layout, so what the first writes the second reads back to an equal path.
 */
#include "slot_path.h"

#include <cstdio>

namespace qvsim {
namespace {

std::optional<uint8_t> hexDigit(char c)
{
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    return std::nullopt;
}

// Two hexadecimal digits at the start of text.
std::optional<uint8_t> hexByte(std::string_view text)
{
    if (text.size() < 2) return std::nullopt;
    const auto high = hexDigit(text[0]);
    const auto low = hexDigit(text[1]);
    if (!high || !low) return std::nullopt;
    return static_cast<uint8_t>((*high << 4) | *low);
}

void appendHexByte(std::string& out, uint8_t value)
{
    char digits[3];
    // Three bytes hold the two digits and the NUL; only the digits are appended.
    std::snprintf(digits, sizeof digits, "%02X", value);
    out.append(digits, 2);
}

} // namespace

std::string SlotPath::text() const
{
    std::string out = "MR";
    appendHexByte(out, root);
    out += ':';
    for (std::size_t i = 0; i < hops.size(); ++i) {
        if (i > 0) out += ',';
        appendHexByte(out, hops[i]);
    }
    return out;
}

std::optional<SlotPath> SlotPath::parent() const
{
    if (hops.empty()) return std::nullopt;
    SlotPath up = *this;
    up.hops.pop_back();
    return up;
}

std::optional<SlotPath> parseSlotPath(std::string_view text)
{
    // "MR00:" with its five characters is the shortest path. The length is tested first, so the
    // fixed indexes up to text[4] stay inside the view.
    if (text.size() < 5 || (text[0] != 'M' && text[0] != 'm') || (text[1] != 'R' && text[1] != 'r'))
        return std::nullopt;
    SlotPath path;
    const auto root = hexByte(text.substr(2));
    if (!root || text[4] != ':') return std::nullopt;
    path.root = *root;
    std::string_view rest = text.substr(5);
    while (!rest.empty()) {
        const auto hop = hexByte(rest);
        if (!hop) return std::nullopt;
        path.hops.push_back(*hop);
        // hexByte succeeded, so at least two characters are there to remove.
        rest.remove_prefix(2);
        if (rest.empty()) break;
        // Something must follow a comma: "MR00:1C," stops here with only "," left, while
        // "MR00:1C,0" passes and fails in the next hexByte.
        if (rest[0] != ',' || rest.size() == 1) return std::nullopt;
        rest.remove_prefix(1);
    }
    return path;
}

} // namespace qvsim
