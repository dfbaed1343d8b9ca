// Where in a JSON text a value sits, so that a refusal can name the line and column of the value
// it is about. nlohmann-json keeps no positions in the values it builds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvsim {

// One step down from a value: a member key of an object or an element index of an array.
struct JsonPathStep {
    JsonPathStep(std::string memberKey) : key(std::move(memberKey)) {}
    JsonPathStep(const char* memberKey) : key(memberKey) {}
    JsonPathStep(std::size_t elementIndex) : isIndex(true), index(elementIndex) {}

    bool isIndex = false;
    std::size_t index = 0;
    std::string key;
};

using JsonPath = std::vector<JsonPathStep>;

// The byte offset of the value path names in text, which must be well-formed JSON. When a step
// cannot be followed the offset of the deepest value reached is answered. A key that occurs
// twice names its last occurrence, the one the parser keeps.
std::size_t locateJsonValue(std::string_view text, const JsonPath& path);

struct TextPosition {
    std::size_t line;   // from 1
    std::size_t column; // from 1, in bytes
};

// The line and column of a byte offset; an offset past the end names the end.
TextPosition positionOf(std::string_view text, std::size_t offset);

} // namespace qvsim
