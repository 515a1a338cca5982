/*
 * Drives the score list in a bare scene, without the rest of the match. Each tick sorts
 * `playerClass` by score and writes the rows into two parallel lists of texts, one for names and
 * one for scores. The sorting happens in `playerClass` itself, so an index used before a tick may
 * hold another row after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match/game_manager_script.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"

using namespace throng;

namespace {

struct ScoreList : ::testing::Test {
    std::unique_ptr<Context> ctx = Context::inMemory();
    Scene scene{*ctx};
    GameManagerScript* script = nullptr;
    std::vector<Text*> names, scores;

    void SetUp() override {
        script = &scene.createObject("Scores").addComponent<GameManagerScript>();
        for (int i = 0; i < 3; ++i) {
            names.push_back(&scene.createObject("Name").addComponent<Text>());
            scores.push_back(&scene.createObject("Score").addComponent<Text>());
            script->playerTexts.emplace_back(names.back());
            script->playerScoreTexts.emplace_back(scores.back());
        }
        scene.birth();
    }
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < names.size(); ++i) out.push_back(names[i]->text + " " + scores[i]->text);
        return out;
    }
};

} // namespace

TEST_F(ScoreList, ShowsTheAuthoredRowsHighestFirstEveryFrame) {
    script->playerClass = {{5, "A"}, {9, "B"}, {7, "C"}};
    scene.tick(1.0f / 60.0f);
    EXPECT_EQ(GameManagerScript::instance.get(), script);
    EXPECT_EQ(shown(), (std::vector<std::string>{"B 9", "C 7", "A 5"}));
    script->playerClass[2].scores = 10; // A, now last in the sorted list, moves up next frame
    scene.tick(1.0f / 60.0f);
    EXPECT_EQ(shown(), (std::vector<std::string>{"A 10", "B 9", "C 7"}));
}

TEST_F(ScoreList, EqualScoresHoldStillFromFrameToFrame) {
    // Which of A and B leads is left open; the test asks only that the first frame's order is
    // kept.
    script->playerClass = {{4, "A"}, {4, "B"}, {1, "C"}};
    scene.tick(1.0f / 60.0f);
    const auto first = shown();
    for (int i = 0; i < 3; ++i) {
        scene.tick(1.0f / 60.0f);
        EXPECT_EQ(shown(), first);
    }
}

TEST_F(ScoreList, MoreRowsThanTextsShowsWhatFits) {
    script->playerClass = {{1, "A"}, {2, "B"}, {3, "C"}, {4, "D"}};
    // Sorted, the rows are D 4, C 3, B 2, A 1. The missing name text costs C its name but not its
    // score, B still fills the third place, and A has no text left.
    script->playerTexts[1] = nullptr;
    scene.tick(1.0f / 60.0f);
    EXPECT_EQ(names[0]->text, "D");
    EXPECT_EQ(names[1]->text, "");
    EXPECT_EQ(scores[1]->text, "3");
    EXPECT_EQ(names[2]->text, "B");
}
