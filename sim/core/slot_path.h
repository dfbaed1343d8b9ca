// A PCI slot path as the bridge library takes and gives it: a root number and a list of hops,
// written MRrr:hh,hh (two hexadecimal digits each).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvsim {

struct SlotPath {
    uint8_t root = 0;
    std::vector<uint8_t> hops;

    bool operator==(const SlotPath&) const = default;

    // Uppercase text form: MR00:1C,00, or MR00: without hops.
    std::string text() const;

    // The path one hop shorter; none for a path without hops.
    std::optional<SlotPath> parent() const;
};

// Parses the text form; "MR" and the digits may be in either case. Anything else (a missing
// part, a one-digit hop, a trailing comma, trailing text) gives none.
std::optional<SlotPath> parseSlotPath(std::string_view text);

} // namespace qvsim
