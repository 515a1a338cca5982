#pragma once
// What the leaderboard and the results table rank, and how they rank it.
#include <string>
#include <vector>

namespace throng {

// One ranked entry: a crowd size under a display name.
struct HighScoreEntry {
    int score = 0;
    std::string name;
};

// A named score as the score manager sorts and shows it.
struct PlayerCustomClass {
    int scores = 0;
    std::string name;
};

// Largest score first, by the exchange sort both boards use: for each position, every later
// entry with a strictly greater score swaps into it. Equal scores end in the order this exact
// procedure leaves them, which players see, so it must not be swapped for another sort.
void rankByScore(std::vector<HighScoreEntry>& entries);

// A count as the count labels show it: two digits at least ("07", "00", "12").
std::string twoDigitCount(int value);

} // namespace throng
