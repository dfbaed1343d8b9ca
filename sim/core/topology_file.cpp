/*
 * Reads a topology file into memory and notices later changes to it. Reading gives the text or a
 * reason for the caller's message; the watch compares stamps of time and size and never opens the
 * file.
 */
#include "topology_file.h"

#include <fstream>
#include <system_error>

namespace qvsim {
namespace {

constexpr std::size_t kMaxTopologyFileSize = 16u << 20;

} // namespace

std::filesystem::path pathFromUtf8(const std::string& text)
{
    // filesystem takes char8_t text as UTF-8 on every platform; a plain char string would be read
    // in the platform's own narrow encoding.
    std::u8string utf8(text.size(), u8'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        utf8[i] = static_cast<char8_t>(text[i]);
    return std::filesystem::path(utf8);
}

std::optional<std::string> readTopologyFile(const std::filesystem::path& path, std::string& error)
{
    std::error_code code;
    if (!std::filesystem::exists(path, code)) {
        error = "the file does not exist";
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "the file cannot be opened";
        return std::nullopt;
    }
    std::string text;
    char chunk[8192];
    // The last read is usually short and fails, yet gcount tells what arrived: 10000 bytes come as
    // 8192 and then 1808.
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(file.gcount()));
        // Tested after each chunk, so an oversized file is given up at most one chunk past the
        // limit.
        if (text.size() > kMaxTopologyFileSize) {
            error = "the file is larger than 16 MiB";
            return std::nullopt;
        }
    }
    if (file.bad()) {
        error = "the file cannot be read";
        return std::nullopt;
    }
    return text;
}

TopologyFileWatch::TopologyFileWatch(std::filesystem::path path)
    : m_path(std::move(path)), m_stamp(currentStamp()), m_lastLook(std::chrono::steady_clock::now())
{
}

bool TopologyFileWatch::hasChanged(bool now) noexcept
{
    const auto time = std::chrono::steady_clock::now();
    if (!now && time - m_lastLook < kLookInterval) return false;
    m_lastLook = time;
    const Stamp stamp = currentStamp();
    if (stamp == m_stamp) return false;
    // Keeping the new stamp makes each change count once.
    m_stamp = stamp;
    return true;
}

TopologyFileWatch::Stamp TopologyFileWatch::currentStamp() const noexcept
{
    std::error_code code;
    Stamp stamp;
    stamp.time = std::filesystem::last_write_time(m_path, code);
    // An empty stamp stands for a missing file: two looks at a missing file compare equal, while
    // its appearing or vanishing shows as a change.
    if (code) return Stamp{};
    stamp.size = std::filesystem::file_size(m_path, code);
    if (code) return Stamp{};
    stamp.exists = true;
    return stamp;
}

} // namespace qvsim
