/*
 * Reads the texts already set on the table's row objects and lays them out in fixed columns, so
 * nothing is ranked or computed again here.
 */
#include "hud/results_text.h"

#include <cstdio>

#include "hud/high_score_table.h"
#include "rules/teams.h"

namespace throng {

namespace {
std::string childText(const Transform& row, const char* child) {
    // A missing child or Text gives an empty string, which leaves that column blank and the others
    // aligned.
    const Transform* t = row.find(child);
    const Text* text = t ? t->gameObject().getComponent<Text>() : nullptr;
    return text ? text->text : std::string();
}
} // namespace

std::string resultsTableText(const HighScoreTable& table) {
    std::string out = "results  rank  team    crowd  coins\n";
    char line[128];
    for (const Ref<Transform>& ref : table.rows()) {
        const Transform* row = ref.get();
        if (!row) continue;
        // The temporary strings live until the call returns, so their c_str() pointers stay valid.
        std::snprintf(line, sizeof line, "         %-4s  %-6s  %5s  %5s\n",
                      childText(*row, kPosHolder).c_str(), childText(*row, kNameHolder).c_str(),
                      childText(*row, kCrowdCount).c_str(), childText(*row, kCoinText).c_str());
        out += line;
    }
    const Text* verdict = table.levelPassFaild.get();
    out += "         " + (verdict ? verdict->text : std::string("(no result line)")) + "\n";
    return out;
}

} // namespace throng
