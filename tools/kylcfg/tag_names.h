// The published names of the property tags (the constants of qvkylcfe/cxproptags.h without their
// kProp prefix), and the tags a person may name on the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kylcfg {

// "FirmwareVersion", "EntrySlotPath[2]" for an indexed tag; empty for a tag without a name.
std::string tagName(uint32_t tag);

// The tag as eight hexadecimal digits: 0x0102F000.
std::string tagHex(uint32_t tag);

// A tag as a person gives it: a number (0x102F000 or decimal) or a published name, with or
// without its kProp prefix, in any case, indexed ones as EntrySlotPath[2]. nullopt when it is
// neither.
std::optional<uint32_t> parseTag(const std::string& text);

// The published name a text that is not one is nearest to (FirmwareVersoin: FirmwareVersion),
// with its index kept; nullopt when none is near.
std::optional<std::string> nearestTagName(const std::string& text);

} // namespace kylcfg
