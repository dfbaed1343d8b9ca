// The one line of a tool's error on standard error: "kylcfg show: what is wrong; what to do", or
// with --json one JSON object, {"error": {...}, "exitCode": n}.
#pragma once

#include <nlohmann/json.hpp>

#include <iosfwd>
#include <string>

namespace qvtool {

struct tErrorReport {
    std::string tool{};    // "kylcfg"
    std::string command{}; // "show"; empty when the line names none
    std::string message{}; // what is wrong
    std::string hint{};    // what to do about it; may be empty
    int exitCode = 0;
    // More members of the JSON error object (operation, item, result ...).
    nlohmann::ordered_json details = nlohmann::ordered_json::object();
};

void writeErrorReport(std::ostream& err, const tErrorReport& report, bool json);

} // namespace qvtool
