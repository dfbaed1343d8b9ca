// The word a person most likely meant: for a command or an option that does not exist, the known
// one it is a slip of.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvtool {

// The number of single-character insertions, deletions, replacements and swaps of neighbours
// that turn a into b.
std::size_t editDistance(std::string_view a, std::string_view b);

// The candidate the word is nearest to: the one it is a unique beginning of, or else the one at
// the smallest edit distance, when that is at most 2 and at most half the word's length (rounded
// up); nullopt when none is that near or two are equally near.
std::optional<std::string> nearestWord(std::string_view word,
                                       const std::vector<std::string>& candidates);

} // namespace qvtool
