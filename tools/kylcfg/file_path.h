// Paths given as UTF-8 text (what the command line holds once kylcfg has read it).
#pragma once

#include <filesystem>
#include <string>

namespace kylcfg {

inline std::filesystem::path pathFromUtf8(const std::string& text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

} // namespace kylcfg
