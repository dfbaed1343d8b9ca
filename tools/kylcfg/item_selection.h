// Which items a command works on, as a person chooses them: by name, by PCI location the way
// lspci's -s takes it (03:04.1, or partly: 03:, .1), by kind, and in which order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kylcfg {

struct tItemSummary;

// A PCI location with parts left out: a part that is absent matches every value.
struct tPciPattern {
    std::optional<uint32_t> bus, device, function;
    std::string text; // as given

    // An item without a PCI location matches no pattern.
    bool matches(const tItemSummary& item) const;
};

// [[domain:]bus:][device][.function], each in hexadecimal, '*' or nothing for any; the domain
// may only be 0. nullopt with a sentence in reason for anything else.
std::optional<tPciPattern> parsePciPattern(const std::string& text, std::string& reason);

enum class eItemOrder { name, pci };

// "name" or "pci"; nullopt for another text.
std::optional<eItemOrder> parseItemOrder(const std::string& text);

// The item kinds (kPropKind values) that a --kind word names: host-card (10 and 11),
// switchbox (12), system-controller (1), in any case, with a blank, a hyphen or an underscore.
std::optional<std::vector<uint32_t>> parseKindWord(const std::string& text);

struct tSelection {
    std::optional<tPciPattern> slot;
    std::vector<uint32_t> kinds; // empty: every kind
    eItemOrder order = eItemOrder::name;

    bool narrows() const noexcept { return slot.has_value() || !kinds.empty(); }
    bool selects(const tItemSummary& item) const;
};

// One item, by its name or by its PCI location (which must then name exactly one item).
struct tItemChoice {
    std::string name;
    std::optional<tPciPattern> slot;
};

// Whether a comes before b in the order (by PCI location: those without one last, then by name).
bool itemBefore(const tItemSummary& a, const tItemSummary& b, eItemOrder order);

} // namespace kylcfg
