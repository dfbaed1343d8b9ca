#include "error_report.h"

#include <ostream>

namespace qvtool {

namespace {

// The hint after the message: after a semicolon, or as a sentence of its own after a question.
std::string hintAfter(const std::string& message, const std::string& hint)
{
    if (hint.empty()) return {};
    if (message.empty() || message.back() != '?') return "; " + hint;
    std::string sentence = hint;
    if (sentence[0] >= 'a' && sentence[0] <= 'z') sentence[0] = char(sentence[0] - 'a' + 'A');
    return " " + sentence;
}

} // namespace

void writeErrorReport(std::ostream& err, const tErrorReport& report, bool json)
{
    using tJson = nlohmann::ordered_json;
    if (!json) {
        err << report.tool << (report.command.empty() ? "" : " " + report.command) << ": "
            << report.message << hintAfter(report.message, report.hint) << '\n'
            << std::flush;
        return;
    }
    tJson detail = {{"command", report.command.empty() ? tJson(nullptr) : tJson(report.command)},
                    {"message", report.message},
                    {"hint", report.hint.empty() ? tJson(nullptr) : tJson(report.hint)}};
    for (const auto& [key, value] : report.details.items())
        detail[key] = value;
    err << tJson{{"error", detail}, {"exitCode", report.exitCode}}.dump(
               -1, ' ', false, tJson::error_handler_t::replace)
        << '\n'
        << std::flush;
}

} // namespace qvtool
