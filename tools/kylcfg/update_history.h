// The history of the firmware updates kylcfg ran, kept in the user's state directory as one JSON
// object per line: one when an update starts, one when it ends. Each line is appended whole and
// synced before the update goes on, so that the history survives a crash of kylcfg, and an
// update during which kylcfg ended shows as one that started and never ended.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace kylcfg {

// The history file (<state directory>/kylcfg/history.jsonl); empty with the reason in error when
// the environment names no state directory.
std::string historyFilePath(std::string& error);

struct tUpdateStart {
    std::string item;
    std::string pci;     // the card's PCI location, or empty
    std::string from;    // the card's firmware before
    std::string to;      // the package's version
    std::string package; // the package file's absolute path
    std::string crc;     // the package's CRC, as kylpkg inspect computes it (0x...)
    bool force = false;
};

// One update as the history tells it.
struct tUpdateEntry {
    std::string started; // local time, ISO 8601
    tUpdateStart update;
    std::optional<std::string> ended; // local time; nullopt: no end was written
    std::string result;               // succeeded, failed, ...; "unknown" without an end
    std::optional<std::string> after; // the card's firmware after, where known
    std::optional<double> seconds;
};

// Writes the start and the end of one update. A line that cannot be written is reported to the
// caller, which goes on with the update.
class tUpdateRecorder {
public:
    tUpdateRecorder();

    // Both answer the reason when the line could not be written, or empty.
    std::string started(const tUpdateStart& update);
    std::string ended(const std::string& result, const std::optional<std::string>& after,
                      double seconds);

private:
    std::string append(const std::string& line);

    std::string m_id;
};

// Every update of the history, oldest first; unreadable counts the lines that could not be read
// (a line cut short by a crash while it was written, or one that another program changed).
std::vector<tUpdateEntry> readUpdateHistory(const std::string& path, std::size_t& unreadable);

// The same for the history's text.
std::vector<tUpdateEntry> parseUpdateHistory(std::istream& lines, std::size_t& unreadable);

} // namespace kylcfg
