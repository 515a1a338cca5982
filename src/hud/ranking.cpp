/*
 * Orders entries in place by score and pads counts for labels.
 */
#include "hud/ranking.h"

#include <utility>

namespace throng {

void rankByScore(std::vector<HighScoreEntry>& entries) {
    // A5, B5, C9 becomes C9, B5, A5: the swap puts A behind B.
    for (std::size_t i = 0; i < entries.size(); ++i)
        for (std::size_t j = i + 1; j < entries.size(); ++j)
            if (entries[j].score > entries[i].score) std::swap(entries[i], entries[j]);
}

std::string twoDigitCount(int value) {
    std::string digits = std::to_string(value);
    if (value <= 9) digits.insert(digits.begin(), '0');
    return digits;
}

} // namespace throng
