#include "hud/ranking.h"

#include <utility>

namespace throng {

void rankByScore(std::vector<HighScoreEntry>& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        for (std::size_t j = i + 1; j < entries.size(); ++j)
            if (entries[j].score > entries[i].score) std::swap(entries[i], entries[j]);
}

std::string twoDigitCount(int value) {
    return value > 9 ? std::to_string(value) : "0" + std::to_string(value);
}

} // namespace throng
