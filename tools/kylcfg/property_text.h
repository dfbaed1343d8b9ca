// How kylcfg writes property values: as text for people (strings quoted, GUIDs in registry form,
// timestamps in ISO 8601 UTC) and as JSON.
#pragma once

#include "property_reader.h"

#include <nlohmann/json.hpp>

#include <string>

namespace kylcfg {

using tJson = nlohmann::ordered_json;

// "bool", "long", "ulong", "double", "guid", "string", "timestamp", or "type N".
std::string typeName(uint32_t type);

// {38EDF078-17B2-4986-85F6-87D0AB0D98BD}
std::string guidText(const GUID& guid);

// 2024-05-01T12:34:56.250000000Z; "none" for the zero time.
std::string timestampText(const cxSysAttrTimestampUTC& time);

// A string between double quotes with the JSON escapes; null for a null string.
std::string quotedText(const std::optional<std::string>& text);

// The value as text, or why it could not be read.
std::string valueText(const tProperty& property);

// The value as JSON: bools, numbers and strings as such; GUIDs and timestamps as their text (a
// zero timestamp as null); null for a null string or a value that could not be read.
tJson valueJson(const tProperty& property);

// One property as a JSON object: tag (hex text), name (or null), type and value.
tJson propertyJson(const tProperty& property);

// One property as a line: tag, name, type and value in columns (without the line end).
std::string propertyLine(const tProperty& property);

} // namespace kylcfg
