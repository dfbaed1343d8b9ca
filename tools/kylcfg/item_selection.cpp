/*
 * Parses the words that narrow and order a listing, and applies them to item summaries. A PCI
 * pattern is split into optional parts, where an unset part matches any value, and a kind word
 * becomes the list of kind numbers it covers. A selection requires both its location pattern and
 * its kinds to match when they are given. Parse functions return nullopt for text they do not
 * accept, and the PCI parser also fills in a reason.
 */
#include "item_selection.h"

#include "item_bags.h"
#include "natural_order.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <tuple>

namespace kylcfg {

namespace {

// A part of a PCI location: hexadecimal up to most, or nothing (any).
bool readPart(const std::string& text, uint32_t most, const char* what,
              std::optional<uint32_t>& value, std::string& reason)
{
    // The value is left unset, which the matching later reads as any.
    if (text.empty() || text == "*") return true;
    uint32_t number = 0;
    // Accumulation stops once the number passes the limit, so long input cannot overflow and wrap
    // back into range. With a limit of 1f, the text 1f0 runs 1, 31, 496 and is refused, and
    // further digits would leave 496 as it is.
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            reason = std::string("the ") + what + " '" + text + "' is not a hexadecimal number";
            return false;
        }
        const uint32_t digit =
            std::isdigit(static_cast<unsigned char>(c))
                ? uint32_t(c - '0')
                : uint32_t(std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
        // Beyond most the value no longer matters: it is refused below.
        if (number <= most) number = number * 16 + digit;
    }
    if (number > most) {
        char limit[16];
        std::snprintf(limit, sizeof limit, "%x", most);
        reason = std::string("the ") + what + " " + text + " is beyond " + limit;
        return false;
    }
    value = number;
    return true;
}

std::string normalizedWord(const std::string& text)
{
    // Case, spaces, hyphens and underscores are dropped, so "Host Card", "host-card" and
    // "HOST_CARD" all become hostcard.
    std::string word;
    for (const char c : text) {
        if (c == ' ' || c == '-' || c == '_') continue;
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return word;
}

} // namespace

bool tPciPattern::matches(const tItemSummary& item) const
{
    // An item without a full location matches no pattern, not even one whose parts are all any.
    if (!item.pciBus || !item.pciDevice || !item.pciFunction) return false;
    return (!bus || *bus == *item.pciBus) && (!device || *device == *item.pciDevice) &&
           (!function || *function == *item.pciFunction);
}

std::optional<tPciPattern> parsePciPattern(const std::string& text, std::string& reason)
{
    tPciPattern pattern;
    pattern.text = text;
    std::string rest = text;
    // Splitting from the last colon lets the domain be left out. For 0000:03:0b.2 the head is
    // 0000:03 and the rest 0b.2; the head then splits into domain 0000 and bus 03. Without a colon
    // the text starts at the device and the bus stays any.
    const std::size_t lastColon = rest.rfind(':');
    if (lastColon != std::string::npos) {
        std::string head = rest.substr(0, lastColon);
        rest = rest.substr(lastColon + 1);
        const std::size_t domainColon = head.rfind(':');
        if (domainColon != std::string::npos) {
            std::optional<uint32_t> domain;
            if (!readPart(head.substr(0, domainColon), 0xFFFF, "domain", domain, reason))
                return std::nullopt;
            // An empty or starred domain is accepted as well, since only domain 0 is possible.
            if (domain && *domain != 0) {
                reason = "only domain 0 holds KYL devices";
                return std::nullopt;
            }
            head = head.substr(domainColon + 1);
        }
        if (!readPart(head, 0xFF, "bus", pattern.bus, reason)) return std::nullopt;
    }
    // With no dot the substring runs to the end, so 03:0b means every function of that device, and
    // 03: alone means everything on the bus.
    const std::size_t dot = rest.find('.');
    if (!readPart(rest.substr(0, dot), 0x1F, "device", pattern.device, reason)) return std::nullopt;
    if (dot != std::string::npos &&
        !readPart(rest.substr(dot + 1), 7, "function", pattern.function, reason))
        return std::nullopt;
    return pattern;
}

std::optional<eItemOrder> parseItemOrder(const std::string& text)
{
    if (text == "name") return eItemOrder::name;
    if (text == "pci") return eItemOrder::pci;
    return std::nullopt;
}

std::optional<std::vector<uint32_t>> parseKindWord(const std::string& text)
{
    const std::string word = normalizedWord(text);
    // One word can stand for several kind numbers, which must agree with those kindName prints as
    // a host card.
    if (word == "hostcard") return std::vector<uint32_t>{10, 11};
    if (word == "switchbox") return std::vector<uint32_t>{12};
    if (word == "systemcontroller") return std::vector<uint32_t>{1};
    return std::nullopt;
}

bool tSelection::selects(const tItemSummary& item) const
{
    if (slot && !slot->matches(item)) return false;
    // An empty list means no restriction by kind, so the location test above has already decided.
    if (kinds.empty()) return true;
    for (const uint32_t kind : kinds)
        if (kind == item.kind) return true;
    return false;
}

bool itemBefore(const tItemSummary& a, const tItemSummary& b, eItemOrder order)
{
    if (order == eItemOrder::pci) {
        const bool aKnown = a.pciBus && a.pciDevice && a.pciFunction;
        const bool bKnown = b.pciBus && b.pciDevice && b.pciFunction;
        // Items with a full location come before those without one. Settling this first also means
        // the parts are read only when both items have them.
        if (aKnown != bKnown) return aKnown;
        if (aKnown) {
            const auto aPlace = std::make_tuple(*a.pciBus, *a.pciDevice, *a.pciFunction);
            const auto bPlace = std::make_tuple(*b.pciBus, *b.pciDevice, *b.pciFunction);
            // Equal places fall through to the name, as do two items without a location, so the
            // order does not depend on how they were listed.
            if (aPlace != bPlace) return aPlace < bPlace;
        }
    }
    return naturallyBefore(a.name, b.name);
}

} // namespace kylcfg
