// Waiting on the starting screen gives nobody anything: in every shipped level the crowds, the
// houses and their clocks stand as they were built until the player presses Start.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "hud/radial_bar.h"
#include "level/level_builder.h"
#include "level/levels_folder.h"
#include "match/game_manager.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/render_model/renderers.h"
#include "rules/teams.h"

using namespace throng;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr double kWait = 30.0; // seconds on the starting screen

struct Standing {
    std::vector<std::size_t> crowds; // per team, in the teams table's order
    std::vector<Color> houseColors;
    std::vector<std::pair<int, int>> clocks; // every house clock's two rings
};

Standing standing(const Scene& scene) {
    Standing s;
    for (const TeamInfo& team : kTeams) s.crowds.push_back(scene.countWithTag(team.tag));
    for (GameObject* house : scene.findWithTag(kCheckPoints))
        if (const auto* r = house->getComponent<MeshRenderer>()) s.houseColors.push_back(r->material().color);
    for (const auto& go : scene.objects())
        for (const RadialBar* bar : go->getComponents<RadialBar>())
            s.clocks.emplace_back(bar->current, bar->hcurrent);
    return s;
}

} // namespace

TEST(StartScreen, NothingHappensBeforeStartInAnyShippedLevel) {
    const std::vector<std::filesystem::path> levels = shippedLevelFiles();
    ASSERT_FALSE(levels.empty());
    for (const auto& file : levels) {
        SCOPED_TRACE(file.filename().string());
        GameManager::score = 0;
        GameManager::cAmount = 0;
        auto ctx = Context::inMemory(7);
        Scene scene(*ctx);
        const LevelData level = loadLevelFile(file);
        scene.setLevel(0, [&](Scene& s) { buildLevel(s, level); });
        scene.loadNow(0);
        scene.tick(kFrame); // the first frames spawn the starting crowds
        const Standing before = standing(scene);
        ASSERT_GT(before.crowds.front(), 0u); // the player's crowd stands there
        while (scene.time().time < kWait) scene.tick(kFrame);
        const Standing after = standing(scene);
        for (std::size_t t = 0; t < kTeams.size(); ++t)
            EXPECT_EQ(after.crowds[t], before.crowds[t]) << kTeams[t].tag;
        ASSERT_EQ(after.houseColors.size(), before.houseColors.size());
        for (std::size_t h = 0; h < before.houseColors.size(); ++h)
            EXPECT_TRUE(colorsEqual(after.houseColors[h], before.houseColors[h])) << "house " << h;
        EXPECT_EQ(after.clocks, before.clocks);
    }
}
