/*
 * Finds the known word behind a slip in two passes over the candidates. The first counts those the
 * word abbreviates, and a single one settles the matter. Otherwise the second builds a distance
 * table for each candidate and keeps the best, noting ties, so that a doubtful guess gives
 * nothing.
 */
#include "nearest_word.h"

#include <algorithm>
#include <limits>

namespace qvtool {

std::size_t editDistance(std::string_view a, std::string_view b)
{
    // Three rows of the distance table: the one two characters back serves the swaps.
    std::vector<std::size_t> older(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t replace = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, replace});
            // For "lsit" against "list" at i = 3, j = 3 the crossed letters match, and older[1] +
            // 1 gives 1 where two replacements would cost 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                current[j] = std::min(current[j], older[j - 2] + 1);
        }
        // Rotates the rows: the finished one becomes previous, and the oldest is overwritten next.
        // The result is therefore read from previous, which also holds the right answer when a is
        // empty.
        std::swap(older, previous);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

std::optional<std::string> nearestWord(std::string_view word,
                                       const std::vector<std::string>& candidates)
{
    if (word.empty()) return std::nullopt;
    std::optional<std::string> beginning;
    std::size_t beginnings = 0;
    for (const std::string& candidate : candidates)
        if (candidate.size() > word.size() && candidate.compare(0, word.size(), word) == 0) {
            beginning = candidate;
            ++beginnings;
        }
    if (beginnings == 1) return beginning;

    // One or two letters allow one edit, three or more allow two.
    const std::size_t limit = std::min<std::size_t>(2, (word.size() + 1) / 2);
    std::size_t best = std::numeric_limits<std::size_t>::max();
    std::optional<std::string> nearest;
    bool tied = false;
    for (const std::string& candidate : candidates) {
        const std::size_t distance = editDistance(word, candidate);
        if (distance < best) {
            best = distance;
            nearest = candidate;
            tied = false;
        } else if (distance == best) {
            tied = true;
        }
    }
    // A distance of 0 means the word is itself a candidate, so there is no slip to correct.
    if (!nearest || best == 0 || best > limit || tied) return std::nullopt;
    return nearest;
}

} // namespace qvtool
