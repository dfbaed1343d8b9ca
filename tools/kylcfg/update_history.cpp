#include "update_history.h"

#include "file_path.h"
#include "local_time_text.h"
#include "platform/system.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <istream>
#include <map>
#include <system_error>

namespace kylcfg {

namespace {

using tJson = nlohmann::ordered_json;

std::string text(const tJson& json, const char* key)
{
    const auto found = json.find(key);
    return found != json.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool flag(const tJson& json, const char* key)
{
    const auto found = json.find(key);
    return found != json.end() && found->is_boolean() && found->get<bool>();
}

} // namespace

std::string historyFilePath(std::string& error)
{
    const std::string state = platform::userStateDirectory(error);
    if (state.empty()) return {};
    const std::u8string path = (pathFromUtf8(state) / "kylcfg" / "history.jsonl").u8string();
    return std::string(path.begin(), path.end());
}

tUpdateRecorder::tUpdateRecorder()
{
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    m_id = std::to_string(platform::processId()) + "-" + std::to_string(now);
}

std::string tUpdateRecorder::append(const std::string& line)
{
    std::string error;
    const std::string path = historyFilePath(error);
    if (path.empty()) return error;
    std::error_code made;
    std::filesystem::create_directories(pathFromUtf8(path).parent_path(), made);
    if (made) return made.message();
    if (!platform::appendDurably(path, line + "\n", error)) return error;
    return {};
}

std::string tUpdateRecorder::started(const tUpdateStart& update)
{
    const tJson line = {{"event", "started"},
                        {"update", m_id},
                        {"time", localTimeText(std::chrono::system_clock::now(), true)},
                        {"item", update.item},
                        {"pci", update.pci.empty() ? tJson(nullptr) : tJson(update.pci)},
                        {"from", update.from},
                        {"to", update.to},
                        {"package", update.package},
                        {"packageCrc", update.crc},
                        {"force", update.force}};
    return append(line.dump(-1, ' ', false, tJson::error_handler_t::replace));
}

std::string tUpdateRecorder::ended(const std::string& result,
                                   const std::optional<std::string>& after, double seconds)
{
    const tJson line = {{"event", "ended"},
                        {"update", m_id},
                        {"time", localTimeText(std::chrono::system_clock::now(), true)},
                        {"result", result},
                        {"firmwareAfter", after ? tJson(*after) : tJson(nullptr)},
                        {"seconds", seconds}};
    return append(line.dump(-1, ' ', false, tJson::error_handler_t::replace));
}

std::vector<tUpdateEntry> readUpdateHistory(const std::string& path, std::size_t& unreadable)
{
    std::ifstream file(pathFromUtf8(path), std::ios::binary);
    return parseUpdateHistory(file, unreadable);
}

std::vector<tUpdateEntry> parseUpdateHistory(std::istream& lines, std::size_t& unreadable)
{
    unreadable = 0;
    std::vector<tUpdateEntry> entries;
    std::map<std::string, std::size_t> byId;
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const tJson json = tJson::parse(line, nullptr, false);
        if (!json.is_object()) {
            ++unreadable;
            continue;
        }
        const std::string event = text(json, "event");
        const std::string id = text(json, "update");
        if (event == "started") {
            tUpdateEntry entry;
            entry.started = text(json, "time");
            entry.update = {text(json, "item"), text(json, "pci"),     text(json, "from"),
                            text(json, "to"),   text(json, "package"), text(json, "packageCrc"),
                            flag(json, "force")};
            entry.result = "unknown";
            byId[id] = entries.size();
            entries.push_back(std::move(entry));
        } else if (event == "ended" && byId.count(id) != 0) {
            tUpdateEntry& entry = entries[byId[id]];
            entry.ended = text(json, "time");
            entry.result = text(json, "result");
            if (entry.result.empty()) entry.result = "unknown";
            if (const auto after = json.find("firmwareAfter");
                after != json.end() && after->is_string())
                entry.after = after->get<std::string>();
            if (const auto seconds = json.find("seconds");
                seconds != json.end() && seconds->is_number())
                entry.seconds = seconds->get<double>();
        } else {
            ++unreadable;
        }
    }
    return entries;
}

} // namespace kylcfg
