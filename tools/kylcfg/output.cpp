/*
 * Writes kylcfg's notes and failures to the error stream. The results stream is flushed first, so
 * that where both go to one terminal the text appears in the order it was produced.
 */
#include "command_error.h"
#include "commands.h"
#include "result_names.h"

#include "common/error_report.h"

#include <ostream>

namespace kylcfg {

void tOutput::note(const std::string& line) const
{
    if (quiet) return;
    out.flush();
    err << line << '\n' << std::flush;
}

void tOutput::error(const tCommandError& failure) const
{
    qvtool::tErrorReport report{"kylcfg", command, failure.what(), failure.hint(),
                                int(failure.exitCode())};
    if (!failure.operation().empty()) report.details["operation"] = failure.operation();
    if (!failure.item().empty()) report.details["item"] = failure.item();
    // A result code without a name is reported with resultName as JSON null, so the key is there
    // whenever result is.
    if (const auto& result = failure.result()) {
        report.details["result"] = resultHex(*result);
        report.details["resultName"] = resultName(*result).empty()
                                           ? nlohmann::ordered_json(nullptr)
                                           : nlohmann::ordered_json(resultName(*result));
    }
    out.flush();
    qvtool::writeErrorReport(err, report, json);
}

} // namespace kylcfg
