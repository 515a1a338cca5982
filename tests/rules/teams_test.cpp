/*
 * Pins down the team tables and the lookups over them: colour comparison, colours by display name,
 * tags to results names, rival indices and stored defaults. Several tests loop over kTeams or
 * kResultsRows themselves, so a changed row is checked against the lookup functions without
 * editing the test. The lookups report an unknown name or tag as an empty optional, a null pointer
 * or -1.
 */
#include <gtest/gtest.h>

#include "platform/store/store.h"
#include "rules/teams.h"

namespace throng {
namespace {

// The trailing figures are the summed squared channel differences, so the threshold lies between
// 2.5e-11 and 4e-10. Alpha counts too: 0.99 against 1 gives about 1e-4 and is unequal.
TEST(Teams, ColoursCompareEqualBelowTheSquaredDifferenceThreshold) {
    EXPECT_TRUE(colorsEqual(kPlayerColor, {0.0f, 0.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(colorsEqual(kPlayerColor, {5e-6f, 0.0f, 1.0f, 1.0f}));  // 2.5e-11
    EXPECT_FALSE(colorsEqual(kPlayerColor, {2e-5f, 0.0f, 1.0f, 1.0f})); // 4e-10
    EXPECT_FALSE(colorsEqual(kPlayerColor, {0.0f, 0.0f, 1.0f, 0.99f}));
    EXPECT_FALSE(colorsEqual(kPlayerColor, kGrey));
}

TEST(Teams, ColoursByDisplayNameKnowOnlyTheLeaderboardSpellings) {
    EXPECT_EQ(nameLabelColor("Hollin"), kLabelYellow);
    EXPECT_EQ(leaderboardTint("Hollin"), (Color32{184, 186, 0, 150}.toColor()));
    EXPECT_EQ(nameLabelColor("Player"), (Color{0, 0, 1, 1}));
    EXPECT_EQ(leaderboardTint("Player"), (Color32{0, 126, 255, 106}.toColor()));
    EXPECT_EQ(nameLabelColor("Torvel"), (Color32{255, 139, 1, 255}.toColor()));
    // Matching is exact: "player" differs from "Player" only in case, and a tag such as "RedTeam"
    // is not a display name.
    for (const char* unknown : {"Holin", "", "player", "RedTeam"}) {
        SCOPED_TRACE(unknown);
        EXPECT_FALSE(nameLabelColor(unknown));
        EXPECT_FALSE(leaderboardTint(unknown));
    }
    // Every display name, and every results-table name but the short yellow one, has colours.
    for (const auto& team : kTeams) {
        EXPECT_TRUE(nameLabelColor(team.displayName)) << team.displayName;
        EXPECT_TRUE(leaderboardTint(team.displayName)) << team.displayName;
        EXPECT_EQ(nameLabelColor(team.resultsName).has_value(), team.resultsName != kHolin);
    }
}

TEST(Teams, ResultsRowsPairEveryTeamTagWithItsResultsName) {
    ASSERT_EQ(kResultsRows.front().tag, kRedTeam);
    ASSERT_EQ(kResultsRows.back().tag, kPlayerTeam);
    for (const auto& row : kResultsRows) {
        const TeamInfo* team = teamByTag(row.tag);
        // Stops the test here on a missing tag, because the next line dereferences the pointer.
        ASSERT_NE(team, nullptr) << row.tag;
        EXPECT_EQ(team->resultsName, row.name);
    }
    EXPECT_EQ(teamByTag(kYellowTeam)->leaderName, "Ai_YELLOW");
    EXPECT_EQ(teamByTag(kPTeamMaster), nullptr); // the player's leader tag is not a team
}

TEST(Teams, RivalsAreTheFiveOpponentsInTableOrder) {
    // The index is the position among the rivals. Near misses, such as other case or a trailing
    // space, must give -1, as must the player's own tags and a leader's name.
    const std::pair<std::string_view, int> cases[] = {
        {kRedTeam, 0},     {kYellowTeam, 1},   {kGreenTeam, 2},   {kBlackTeam, 3},   {kPinkTeam, 4},
        {kPlayerTeam, -1}, {kPTeamMaster, -1}, {kPurpleTeam, -1}, {kOrangeTeam, -1}, {"", -1},
        {"redteam", -1},   {"RedTeam ", -1},   {kAiRed, -1},
    };
    for (const auto& [tag, index] : cases) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(rivalIndex(tag), index);
        EXPECT_EQ(isRivalTag(tag), index >= 0);
    }
}

TEST(Teams, FreshStoreReadsTheDefaults) {
    Store store;
    for (const StoredKey* k : {&kLevels, &kPlayerScore, &kPlayerAmount, &kUpgrade1, &kUpgrade2, &kHouseLev})
        EXPECT_EQ(readStored(store, *k), 0) << k->key;
    // Cash is the one key here whose default is not zero.
    EXPECT_EQ(readStored(store, kPlayerCash), 100);
    writeStored(store, kPlayerCash, 101);
    // Reads the raw key, so the name under which cash is saved is fixed as well as its value.
    EXPECT_EQ(store.getInt("PlayerCash"), 101);
}

} // namespace
} // namespace throng
