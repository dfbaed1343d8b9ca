// Topology texts of the simulated system for the device tests and benchmarks: link-manager
// devices given as their attributes by id, and generated entry lists of any length.
#pragma once

#include "source/kyl_attributes.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace devicetest {

// A device's link-manager attributes by id: numbers or texts. The kind and the name are among
// them; an attribute not given reads as unavailable.
using Attributes = std::map<uint32_t, std::variant<int64_t, std::string>>;

// What the link manager reports for an attribute: its text, or "_".
inline std::string textOf(const Attributes& attributes, uint32_t id)
{
    const auto found = attributes.find(id);
    const std::string* value =
        found != attributes.end() ? std::get_if<std::string>(&found->second) : nullptr;
    return value != nullptr ? *value : "_";
}

// Its number, or -1.
inline int32_t numberOf(const Attributes& attributes, uint32_t id)
{
    const auto found = attributes.find(id);
    const int64_t* value =
        found != attributes.end() ? std::get_if<int64_t>(&found->second) : nullptr;
    return value != nullptr ? int32_t(*value) : -1;
}

// Text as a JSON string; the tests' texts need no escapes beyond these.
inline std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A number in hexadecimal after a prefix ("0x2006700" for a JSON key).
inline std::string hexNumber(const char* prefix, uint32_t number)
{
    char text[32] = {};
    std::snprintf(text, sizeof text, "%s%X", prefix, number);
    return std::string(text);
}

// One device of the topology's device list; extra members (such as a chassis) are inserted as
// they are given.
inline std::string deviceJson(const Attributes& attributes, const std::string& members = "")
{
    std::string json = "{";
    const auto kind = attributes.find(nQvKylConfixExpert_15_0::kKylAttrKind);
    if (kind != attributes.end() && std::holds_alternative<int64_t>(kind->second))
        json += "\"kind\": " + std::to_string(std::get<int64_t>(kind->second)) + ", ";
    const auto name = attributes.find(nQvKylConfixExpert_15_0::kKylAttrName);
    if (name != attributes.end() && std::holds_alternative<std::string>(name->second))
        json += "\"name\": " + jsonString(std::get<std::string>(name->second)) + ", ";
    if (!members.empty()) json += members + ", ";
    json += "\"attributes\": {";
    std::string separator;
    for (const auto& [id, value] : attributes) {
        if (id == nQvKylConfixExpert_15_0::kKylAttrKind ||
            id == nQvKylConfixExpert_15_0::kKylAttrName)
            continue;
        json += separator + "\"" + hexNumber("0x", id) + "\": ";
        if (const int64_t* number = std::get_if<int64_t>(&value))
            json += std::to_string(*number);
        else
            json += jsonString(std::get<std::string>(value));
        separator = std::string(", ");
    }
    return json + "}}";
}

// A topology of the given devices; other members of the topology (bridges, cards, chassis) are
// appended as they are given.
inline std::string topologyJson(const std::vector<std::string>& devices,
                                const std::string& members = "")
{
    std::string json = "{\"devices\": [";
    std::string separator;
    for (const std::string& device : devices) {
        json += separator + device;
        separator = std::string(", ");
    }
    json += "]";
    if (!members.empty()) json += ", " + members;
    return json + "}";
}

// The attributes of an entry list of count entries (the count as the link manager reports it),
// with the first filled entries given values: each text attribute holds "t" and its id, each
// number one of its own. Entry indexes share attribute ids (entry 0x100's slot path is entry 0's
// second text), so values belong to ids, not entries. An extra number of 9 makes the entries'
// numbers published; without it they are not.
inline Attributes entryListAttributes(int64_t count, uint32_t filled, bool withExtra)
{
    using namespace nQvKylConfixExpert_15_0;
    Attributes attributes;
    attributes[kKylAttrListCount] = count;
    if (withExtra) attributes[kKylAttrExtra] = 9;
    for (uint32_t i = 0; i < filled; ++i) {
        for (const uint32_t id : {kKylAttrSlotPath + i, kKylAttrEntryText + i})
            attributes[id] = hexNumber("t", id);
        for (const uint32_t id : {kKylAttrEntryNumberA + i, kKylAttrEntryNumberB + i})
            attributes[id] = int64_t(id - kKylAttrEntryNumberA) * 3 - 1000;
    }
    return attributes;
}

// The attributes of base with those of more added or replaced.
inline Attributes merged(Attributes base, const Attributes& more)
{
    for (const auto& [id, value] : more)
        base[id] = value;
    return base;
}

} // namespace devicetest
