/*
 * Checks what SpawnAi gives a new crowd member: its tag, its place, the target it follows and a
 * texture of its own. The spawner and scene come from CrowdFixture, and the last test follows
 * spawned members into the leader's crowd count.
 */
#include <gtest/gtest.h>

#include "player/player_behaviour.h"
#include "support/crowd_fixture.h"

using namespace throng;
using namespace throng::test;

// An absent tag and an empty one are different inputs: nullopt falls back to the player's team,
// while an empty string is kept as given.
TEST_F(CrowdFixture, SpawnTagIsPlayerTeamOnlyWhenAbsent) {
    struct Case {
        std::optional<std::string> tag;
        std::string expected;
    };
    for (const Case& c :
         {Case{std::nullopt, kPlayerTeam}, Case{std::string(kRedTeam), kRedTeam}, Case{std::string(), ""}}) {
        GameObject& m = spawn({0, 0, 0}, c.tag);
        EXPECT_EQ(m.tag(), c.expected);
    }
    EXPECT_EQ(scene.countWithTag(kPlayerTeam), 1u);
    EXPECT_EQ(scene.countWithTag(kRedTeam), 1u);
    EXPECT_EQ(scene.countWithTag(""), 1u);
}

TEST_F(CrowdFixture, ThreeSpawnsAtOneSpotStandThereUnrotatedAndFollowIt) {
    GameObject& pos = marker("HouseSpawnPoint", {4, 1, -7});
    GameObject& house = marker("House", {0, 0, 0});
    pos.transform().setParent(&house.transform());
    house.transform().setRotation(glm::angleAxis(1.0f, Vec3(0, 1, 0)));
    // Read after the house has turned, since rotating the parent by 1 radian swings the spawn
    // point away from (4, 1, -7).
    const Vec3 spot = pos.transform().position();
    TextureRef red = makeTexture("RedChar", {1, 0, 0, 1});
    for (int i = 0; i < 3; ++i) spawner->SpawnAi(&pos, red, std::string(kRedTeam));

    const auto& members = scene.findWithTag(kRedTeam);
    ASSERT_EQ(members.size(), 3u);
    for (GameObject* m : members) {
        EXPECT_NEAR(distance(m->transform().position(), spot), 0.0f, 1e-5f);
        EXPECT_EQ(m->transform().rotation(), identityRotation());
        EXPECT_EQ(m->transform().parent(), nullptr);
        EXPECT_EQ(follower(*m).target.get(), &pos.transform());
        // The body lives on a child; each member's material is its own.
        auto* body = m->getComponentInChildren<SkinnedMeshRenderer>();
        ASSERT_NE(body, nullptr);
        EXPECT_NE(&body->gameObject(), m);
        EXPECT_EQ(body->material().mainTexture, red);
    }
    // Clearing one member's texture would show up on the others if they shared a material.
    members.front()->getComponentInChildren<SkinnedMeshRenderer>()->material().mainTexture = nullptr;
    EXPECT_EQ(members.back()->getComponentInChildren<SkinnedMeshRenderer>()->material().mainTexture, red);
}

// The object count shows that a null spot leaves no half-made member behind in the scene.
TEST_F(CrowdFixture, SpawnWithoutSpotMakesNothing) {
    const std::size_t before = scene.objectCount();
    spawner->SpawnAi(nullptr, nullptr, std::nullopt);
    EXPECT_EQ(scene.objectCount(), before);
}

// A member made mid-match (a house's production) counts for its team at the next recount.
TEST_F(CrowdFixture, SpawnedMemberCountsAtTheNextRecount) {
    GameObject& leader = marker(kOurPlayer, {0, 0, 0});
    auto& crowd = leader.addComponent<PlayerBehaviour>();
    crowd.followerAI = false; // count only
    ctx->store.setInt("PlayerAmount", 3);
    run();
    EXPECT_EQ(crowd.crowd, 0); // no slots: nothing spawned at the first frame

    GameObject& housePoint = marker("SpawnPoint", {10, 0, 10});
    spawner->SpawnAi(&housePoint, nullptr, std::string(kPlayerTeam));
    spawner->SpawnAi(&housePoint, nullptr, std::string(kRedTeam));
    // Spawning alone doesn't touch the count; it changes only in the run() below, and then by 1,
    // since the red member belongs to another team.
    EXPECT_EQ(crowd.crowd, 0);
    run();
    EXPECT_EQ(crowd.crowd, 1);
    ASSERT_EQ(crowd.totalCrowd.size(), 1u);
    EXPECT_EQ(crowd.totalCrowd[0]->tag(), kPlayerTeam);
}
