// The topology file: reading it, and noticing when somebody has changed it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace qvsim {

// A path given as UTF-8 text.
std::filesystem::path pathFromUtf8(const std::string& text);

// The whole file, or none with the reason in error. Files above 16 MiB are refused: no topology
// comes near that size.
std::optional<std::string> readTopologyFile(const std::filesystem::path& path, std::string& error);

// Watches one file by its modification time and size, looking at most every lookInterval so
// that callers may ask on every call.
class TopologyFileWatch {
public:
    static constexpr std::chrono::milliseconds kLookInterval{100};

    explicit TopologyFileWatch(std::filesystem::path path);

    const std::filesystem::path& path() const noexcept { return m_path; }

    // Whether the file's time or size differs from when it was last looked at (a file that
    // appears or disappears counts too). Looks only when the interval has passed since the last
    // look, unless now is set.
    bool hasChanged(bool now = false) noexcept;

private:
    struct Stamp {
        bool exists = false;
        std::filesystem::file_time_type time{};
        std::uintmax_t size = 0;
        bool operator==(const Stamp&) const = default;
    };

    Stamp currentStamp() const noexcept;

    std::filesystem::path m_path;
    Stamp m_stamp;
    std::chrono::steady_clock::time_point m_lastLook;
};

} // namespace qvsim
