/*
 * Prints the recorded firmware updates, either as a JSON object or as a text table. The history
 * file's path is found first, then its entries are read, with unreadable lines counted and
 * mentioned in a note instead of ending the command. Values an entry lacks become null in JSON and
 * a dash in the table's version and time columns.
 */
#include "command_error.h"
#include "commands.h"
#include "property_text.h"
#include "text_table.h"
#include "update_history.h"

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <system_error>

namespace kylcfg {

namespace {

std::string secondsText(const std::optional<double>& seconds)
{
    // No duration is kept apart from a zero one: a missing value gives a dash, 0 gives 0.0 and
    // 12.34 gives 12.3.
    if (!seconds) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", *seconds);
    return text;
}

tJson entryJson(const tUpdateEntry& entry)
{
    // Turns empty text into null, so a reader of the JSON can tell a PCI location that was not
    // recorded from a real one.
    const auto optional = [](const std::string& text) {
        return text.empty() ? tJson(nullptr) : tJson(text);
    };
    return {{"started", entry.started},
            {"item", entry.update.item},
            {"pci", optional(entry.update.pci)},
            {"from", entry.update.from},
            {"to", entry.update.to},
            {"package", entry.update.package},
            {"packageCrc", entry.update.crc},
            {"force", entry.update.force},
            {"result", entry.result},
            {"ended", entry.ended ? tJson(*entry.ended) : tJson(nullptr)},
            {"firmwareAfter", entry.after ? tJson(*entry.after) : tJson(nullptr)},
            {"seconds", entry.seconds ? tJson(*entry.seconds) : tJson(nullptr)}};
}

} // namespace

eExitCode runHistory(const tOutput& output)
{
    std::string error;
    const std::string path = historyFilePath(error);
    // An empty path is the sign of failure, and the error text then holds the reason.
    if (path.empty())
        throw tCommandError(kExitFailed, "there is no update history: " + error,
                            "set XDG_STATE_HOME (on Windows LOCALAPPDATA) to a directory");
    std::size_t unreadable = 0;
    const std::vector<tUpdateEntry> entries = readUpdateHistory(path, unreadable);
    // Sent as a note, apart from the listing, and before the JSON branch so that both output forms
    // give it.
    if (unreadable != 0)
        output.note("kylcfg history: " + std::to_string(unreadable) + " line" +
                    (unreadable == 1 ? "" : "s") + " of " + path +
                    " could not be read and are left out");
    if (output.json) {
        tJson updates = tJson::array();
        for (const tUpdateEntry& entry : entries)
            updates.push_back(entryJson(entry));
        output.out << tJson{{"file", path}, {"updates", updates}}.dump(2) << '\n';
        return kExitSuccess;
    }
    // Only the text form needs this sentence; the JSON form has already returned with an empty
    // updates array.
    if (entries.empty()) {
        output.out << "no updates recorded in " << path << '\n';
        return kExitSuccess;
    }
    // The headings are the first row, so each row added below must keep the same eight columns in
    // this order.
    std::vector<tTableRow> rows{
        {"STARTED", "ITEM", "FROM", "TO", "RESULT", "SECONDS", "CRC", "PACKAGE"}};
    for (const tUpdateEntry& entry : entries)
        rows.push_back({entry.started, entry.update.item,
                        entry.update.from.empty() ? "-" : entry.update.from,
                        entry.update.to.empty() ? "-" : entry.update.to, entry.result,
                        secondsText(entry.seconds), entry.update.crc, entry.update.package});
    writeTable(output.out, rows);
    return kExitSuccess;
}

} // namespace kylcfg
