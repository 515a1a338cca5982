/*
 * Checks which house GameEnvironment hands to a computer leader: the nearest or farthest one not
 * in the asker's colour, the nearest untargeted player house, or a random one. The tests place
 * houses around the agent and ask through registry(), whose call to Instance leaves an empty work
 * list for the query to fill. The last two tests drive ShortestDistance instead, a component that
 * picks the nearest of its own objects during a scene tick.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "houses/player_capture.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/render_model/renderers.h"
#include "rules/teams.h"
#include "world/game_environment.h"

using namespace throng;

namespace {

constexpr Color32 kRed{255, 0, 0, 255};
constexpr Color kGreyHouse{0.5f, 0.5f, 0.5f, 1.0f};

// Houses as the registry sees them: tagged "CheckPoints", a mesh renderer whose colour tells the
// owner, and a PlayerCapture. The asking leader stands at the origin.
struct Registry : ::testing::Test {
    std::unique_ptr<Context> ctx = Context::inMemory();
    Scene scene{*ctx};
    GameObject& agent = scene.createObject(kAiRed);

    // The colour alone decides the owner, and targeted sets the flag that makes NewListWithPlayer
    // pass a house over.
    GameObject& house(const Vec3& at, const Color& color, bool targeted = false) {
        GameObject& h = scene.createObject("House" + std::to_string(scene.objectCount()));
        h.setTag(kCheckPoints);
        h.transform().setPosition(at);
        h.addComponent<MeshRenderer>().material().color = color;
        h.addComponent<PlayerCapture>().iAmTaking = targeted;
        scene.birth();
        return h;
    }
    // Goes through Instance each time, which empties CheckPoints; a test that inspects the list
    // after a query has to keep the reference instead of calling this again.
    GameEnvironment& registry() { return GameEnvironment::Instance(scene); }
};

// All three houses lie 5 from the agent, so only the search order can decide: an equal distance
// must not displace the earlier house.
TEST_F(Registry, TiesGoToTheFirstHouseOfTheTagSearch) {
    GameObject& first = house({5, 0, 0}, kPlayerColor);
    house({-5, 0, 0}, kPlayerColor);
    house({0, 0, 5}, kPlayerColor);
    EXPECT_EQ(registry().NewList(kRed, &agent), &first);
    EXPECT_EQ(registry().NewListWithPlayer(kRed, &agent), &first);
}

// The distances are 1, 3, 9 and 20, with the asker's houses at both ends. Without the owner filter
// the answers would be 1 and 20; with it they are 3 and 9.
TEST_F(Registry, NearestAndFarthestSkipTheAskingTeamsHouses) {
    house({1, 0, 0}, kRed.toColor()); // the asker's own, nearest of all
    GameObject& near = house({3, 0, 0}, kGreyHouse);
    GameObject& far = house({0, 0, -9}, kGreyHouse);
    house({20, 0, 0}, kRed.toColor()); // the asker's own, farthest of all
    EXPECT_EQ(registry().NewList(kRed, &agent), &near);
    GameEnvironment& env = registry();
    EXPECT_EQ(env.NewListWithFar(kRed, &agent), &far);
    EXPECT_EQ(env.CheckPoints().size(), 4u); // the work list holds every house, owned ones too
}

// The second house differs from red by 0.000001 in green, so an exact comparison would take it for
// another team's and return it.
TEST_F(Registry, EveryHouseInTheAskingColourGivesNone) {
    house({3, 0, 0}, kRed.toColor());
    // Within the equality threshold still counts as the same colour.
    house({6, 0, 0}, Color{1.0f, 0.000001f, 0.0f, 1.0f});
    EXPECT_EQ(registry().NewList(kRed, &agent), nullptr);
    EXPECT_EQ(registry().NewListWithFar(kRed, &agent), nullptr);
}

// The free house at 8 wins although the targeted one at 2 and the grey one at 1 are nearer.
TEST_F(Registry, TargetedPlayerHousesAreSkipped) {
    house({2, 0, 0}, kPlayerColor, true);
    GameObject& free = house({8, 0, 0}, kPlayerColor);
    house({1, 0, 0}, kGreyHouse); // not the player's
    EXPECT_EQ(registry().NewListWithPlayer(kRed, &agent), &free);
    // The flag is read afresh by each query, so targeting the last free house turns the answer to
    // null.
    free.getComponent<PlayerCapture>()->iAmTaking = true;
    EXPECT_EQ(registry().NewListWithPlayer(kRed, &agent), nullptr);
}

TEST_F(Registry, TheBlueHousePassesEveryOpponentsFilter) {
    GameObject& blue = house({4, 0, 0}, kPlayerColor);
    const std::array<Color32, 5> opponents{
        {{255, 0, 0, 255}, {255, 235, 4, 255}, {0, 255, 0, 255}, {0, 0, 0, 255}, {255, 0, 178, 255}}};
    for (const Color32& colour : opponents) {
        SCOPED_TRACE(testing::Message() << int(colour.r) << "," << int(colour.g) << "," << int(colour.b));
        EXPECT_EQ(registry().NewList(colour, &agent), &blue);
    }
}

TEST_F(Registry, FarthestNeverPicksAHouseAtDistanceZero) {
    house({0, 0, 0}, kGreyHouse);
    EXPECT_EQ(registry().NewListWithFar(kRed, &agent), nullptr);
    // The nearest query has no such floor.
    EXPECT_NE(registry().NewList(kRed, &agent), nullptr);
}

// The houses at 1 and 2 would win on distance, but one is inactive and the other has lost its tag.
// That leaves a single house, which makes the random draw predictable too.
TEST_F(Registry, OnlyActiveTaggedHousesAreCollected) {
    GameObject& hidden = house({1, 0, 0}, kGreyHouse);
    hidden.setActive(false);
    GameObject& untagged = house({2, 0, 0}, kGreyHouse);
    untagged.setTag("Untagged");
    GameObject& counted = house({9, 0, 0}, kGreyHouse);
    EXPECT_EQ(registry().NewList(kRed, &agent), &counted);
    ASSERT_EQ(registry().randomCheckPoint(), &counted);
}

// A tagged object without a mesh renderer has no owner to read, and one without PlayerCapture
// cannot tell whether it is targeted: neither is a candidate where that is needed.
TEST_F(Registry, HousesWithoutTheirPiecesAreNoCandidates) {
    GameObject& bare = scene.createObject("Bare");
    bare.setTag(kCheckPoints);
    GameObject& noCapture = scene.createObject("NoCapture");
    noCapture.setTag(kCheckPoints);
    noCapture.transform().setPosition({4, 0, 0});
    noCapture.addComponent<MeshRenderer>().material().color = kPlayerColor;
    scene.birth();
    // Nearest and farthest need only a colour, so noCapture qualifies for both; the player query
    // also needs the flag and finds nobody.
    EXPECT_EQ(registry().NewList(kRed, &agent), &noCapture);
    EXPECT_EQ(registry().NewListWithPlayer(kRed, &agent), nullptr);
    EXPECT_EQ(registry().NewListWithFar(kRed, &agent), &noCapture);
    noCapture.setActive(false);
    EXPECT_EQ(registry().NewList(kRed, &agent), nullptr);
    // Bare is still tagged and active here, so an incomplete house must be stepped over without
    // ending the search.
    GameObject& real = house({30, 0, 0}, kPlayerColor);
    EXPECT_EQ(registry().NewList(kRed, &agent), &real);
    EXPECT_EQ(registry().NewListWithPlayer(kRed, &agent), &real);
}

TEST_F(Registry, EachQueryStartsFromAFreshList) {
    house({1, 0, 0}, kGreyHouse);
    house({2, 0, 0}, kGreyHouse);
    GameEnvironment& env = registry();
    EXPECT_TRUE(env.CheckPoints().empty());
    env.NewList(kRed, &agent);
    // Two houses asked for twice must leave 2 entries; appending without clearing would leave 4.
    env.NewList(kRed, &agent); // a second query without Instance does not double the list
    EXPECT_EQ(env.CheckPoints().size(), 2u);
    EXPECT_TRUE(registry().CheckPoints().empty());
}

// The houses have three different owners because the random pick ignores colour. A fair share is
// 2000 of 6000 draws with a standard deviation of about 37, so the tolerance of 300 is hardly ever
// missed by chance.
TEST_F(Registry, RandomHouseIsUniformAmongThree) {
    std::array<GameObject*, 3> houses{&house({1, 0, 0}, kPlayerColor), &house({2, 0, 0}, kGreyHouse),
                                      &house({3, 0, 0}, kRed.toColor())};
    std::array<int, 3> hits{};
    constexpr int kDraws = 6000;
    for (int i = 0; i < kDraws; ++i) {
        GameObject* h = registry().randomCheckPoint();
        for (std::size_t k = 0; k < houses.size(); ++k)
            if (h == houses[k]) ++hits[k];
    }
    for (int n : hits) EXPECT_NEAR(n, kDraws / 3, kDraws / 20); // within 5 points of a third
    // The sum reaches kDraws only if no draw returned null or some other object.
    EXPECT_EQ(hits[0] + hits[1] + hits[2], kDraws);
}

TEST_F(Registry, RandomHouseInALevelWithoutHousesIsNone) {
    EXPECT_EQ(registry().randomCheckPoint(), nullptr);
}

struct Nearest : Registry {
    GameObject& at(const Vec3& p) {
        GameObject& go = scene.createObject("Candidate");
        go.transform().setPosition(p);
        return go;
    }
};

// From (10, 0, 0) the distances are 10, 5, 5 and 5, for example 3 and 4 along the axes giving 5
// for the second. Index 1 reaches 5 first and the later equals don't replace it.
TEST_F(Nearest, ShortestDistanceKeepsTheFirstOfEquallyNearCandidates) {
    GameObject& self = scene.createObject("Chooser");
    self.transform().setPosition({10, 0, 0});
    auto& chooser = self.addComponent<ShortestDistance>();
    chooser.objects = {&at({0, 0, 0}), &at({13, 0, 4}), &at({10, 0, 5}), &at({14, 0, 3})};
    scene.tick(1.0f / 60.0f);
    EXPECT_EQ(chooser.thisone.get(), chooser.objects[1].get());
    EXPECT_EQ(chooser.indexOfIt, 1);
    EXPECT_FLOAT_EQ(chooser.distanceOfIT, 5.0f);
    EXPECT_EQ(ctx->log.count("SmartDecision"), 1u);
}

// 7 and 3 are marker values: the only entry is null, so they must survive the tick, which still
// logs its one line.
TEST_F(Nearest, ShortestDistanceWithoutCandidatesKeepsItsValues) {
    auto& chooser = scene.createObject("Chooser").addComponent<ShortestDistance>();
    chooser.distanceOfIT = 7.0f;
    chooser.indexOfIt = 3;
    chooser.objects = {nullptr};
    scene.tick(1.0f / 60.0f);
    EXPECT_EQ(chooser.thisone.get(), nullptr);
    EXPECT_EQ(chooser.indexOfIt, 3);
    EXPECT_FLOAT_EQ(chooser.distanceOfIT, 7.0f);
    EXPECT_EQ(ctx->log.count("SmartDecision"), 1u);
}

} // namespace
