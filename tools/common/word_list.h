// Words written one after another with a separator between them: "a, b, c".
#pragma once

#include <string>
#include <vector>

namespace qvtool {

inline std::string joinedWords(const std::vector<std::string>& words, const char* between = ", ")
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : between) + word;
    return text;
}

} // namespace qvtool
