/*
 * Checks what a rival leader carries once built, how its follower slots behave while it walks, and
 * whom it targets once linked. The first test reads the result of buildOpponent directly, while
 * the others use the fixture's rivals and move or link them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "opponents/opponent_fixture.h"
#include "rules/teams.h"

using namespace throng;
using namespace throng::test;

namespace {

TEST_F(OpponentFixture, ABuiltRivalCarriesEverythingItsControllerAndTheHudUse) {
    withPlayer();
    OpponentSetup setup{kAiGreen, kGreenTeam, {0, 255, 0, 255}, {40, 0, 40}};
    setup.layer = 22;
    // Differs from the fixture's usual 60, so the size of followerTarget shows that the count
    // comes from the setup.
    setup.slots = 300;
    // Called directly because the fixture's rival() also hangs markers on the leader, which would
    // hide that the builder leaves them unset.
    Ai& green = buildOpponent(scene, setup);
    scene.birth();

    GameObject& leaderObject = green.gameObject();
    EXPECT_EQ(leaderObject.name(), kAiGreen);
    EXPECT_EQ(leaderObject.tag(), kGreenTeam);
    const NavMeshAgent* agent = leaderObject.getComponent<NavMeshAgent>();
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->steering, NavSteering::Planned);
    EXPECT_NE(leaderObject.getComponent<Animator>(), nullptr);
    EXPECT_EQ(green.teamTag, kGreenTeam);
    EXPECT_EQ(green.myColor, (Color32{0, 255, 0, 255}));
    EXPECT_EQ(green.TeamLayer, 22);
    for (const TextureRef& t : {green.myTexture, green.houseTexture, green.SelectdGround, green.multiS1,
                                green.multiS2, green.multiS3}) {
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->tint, setup.color.toColor());
    }
    EXPECT_EQ(green.followerTarget.size(), 300u);
    // The markers are the HUD's to give.
    EXPECT_FALSE(green.crown);
    EXPECT_FALSE(green.killMessage);
}

TEST_F(OpponentFixture, ATurningLeadersSlotsKeepTheirWorldOrientation) {
    withPlayer();
    Ai& red = rival(kRed, {60, 0, 60});
    run();
    std::vector<Vec3> offsets;
    for (const auto& slot : red.followerTarget)
        offsets.push_back(slot->transform().position() - red.transform().position());
    NavMeshAgent& agent = agentOf(red);
    // The corners lead along +x, then +z, then -x, so the leader has to turn between legs. Slots
    // that turned with it would swing around it and change their offsets.
    for (const Vec3 corner : {Vec3(90, 0, 60), Vec3(90, 0, 90), Vec3(60, 0, 90)}) {
        agent.setDestination(corner);
        runSeconds(1.5f);
    }
    // Without this, a leader that stood still would pass the offset checks below.
    EXPECT_GT(distance(red.transform().position(), Vec3(60, 0, 60)), 10.0f); // it did walk
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const Vec3 now = red.followerTarget[i]->transform().position() - red.transform().position();
        EXPECT_NEAR(now.x, offsets[i].x, 1e-3f) << i;
        EXPECT_NEAR(now.z, offsets[i].z, 1e-3f) << i;
    }
}

TEST_F(OpponentFixture, EveryRivalTargetsThePlayerAndTheOtherRivals) {
    withPlayer();
    Ai& red = rival(kRed, {60, 0, 0});
    Ai& yellow = rival(kYellow, {-60, 0, 0});
    Ai& green = rival(kGreen, {0, 0, 60});
    link({&red, &yellow, &green});
    ASSERT_EQ(red.enemies.size(), 3u);
    EXPECT_EQ(red.enemies[0].get(), leader);
    EXPECT_EQ(red.enemies[1].get(), &yellow.gameObject());
    EXPECT_EQ(red.enemies[2].get(), &green.gameObject());
    // The list holds the player first, then the rivals in link order without the owner. For green
    // that is leader, red, yellow, so yellow sits at index 2.
    EXPECT_EQ(green.enemies[2].get(), &yellow.gameObject());
}

} // namespace
