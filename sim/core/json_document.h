// Parses a JSON text into a value. Every way the text can fail (bad syntax, bad UTF-8, a number
// too large for any number type) is answered with the byte offset where it was found, never
// thrown.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qvsim {

struct JsonFailure {
    std::size_t offset; // of the character at which reading stopped
    std::string reason; // printable ASCII only
};

// The value, or none with the failure filled in. Duplicate keys keep their last value.
std::optional<nlohmann::json> parseJson(std::string_view text, JsonFailure& failure);

} // namespace qvsim
