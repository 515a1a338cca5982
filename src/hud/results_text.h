#pragma once
#include <string>

namespace throng {

class HighScoreTable;

// The results table as plain text, as its rows and result line read on screen: one line per
// row (rank, team, crowd, coins), then the pass or fail line.
std::string resultsTableText(const HighScoreTable& table);

} // namespace throng
