#include <gtest/gtest.h>

#include "house_fixture.h"
#include "houses/spawn_for_player.h"
#include "platform/physics/collider.h"

using namespace throng;
using namespace throng::test;

namespace {

// Houses put together by hand with pieces missing: they do what they can and never crash.
struct BareHouse : HouseFixture {};

TEST_F(BareHouse, CaptureComponentsWithoutTheirPiecesDoNoHarm) {
    GameObject& alone = scene.createObject("Alone");
    alone.setTag(kCheckPoints);
    auto& p = alone.addComponent<PlayerCapture>();
    auto& e = alone.addComponent<EnemyCapture>();
    // Linked but without models, bar, clock, renderers or spawn point.
    GameObject& linked = scene.createObject("Linked");
    auto& lp = linked.addComponent<PlayerCapture>();
    auto& le = linked.addComponent<EnemyCapture>();
    lp.enemyStats = &le;
    le.playerStats = &lp;
    lp.oneStoryHouse = lp.twoStoryHouse = lp.threeStoryHouse = 100.0f;
    scene.birth();
    eligibleMember({1, 0, 0});
    step(10);
    // No model: no rate or time-out of its own, so the clock times out at once and starts over.
    EXPECT_TRUE(lp.start);
    EXPECT_FALSE(lp.Captured);
    e.BeginCapturingProcess();
    le.BeginCapturingProcess();
    le.tagOfChar = kRedTeam;
    red->setActive(false);
    step(300);
    EXPECT_TRUE(p.limitValue() == 1 || p.Captured);
    EXPECT_TRUE(le.tagOfChar.empty()); // the owner check still works
}

TEST_F(BareHouse, SpawnHouseWithoutItsPiecesDoesNoHarm) {
    GameObject& alone = scene.createObject("Alone");
    auto& volume = alone.addComponent<SphereCollider>();
    volume.isTrigger = true;
    volume.radius = 3.0f;
    auto& s = alone.addComponent<SpawnForPlayer>();
    s.tagof = kRedTeam;
    leader->addComponent<CapsuleCollider>();
    scene.birth();
    run();
    s.EnemySpawning();
    leader->transform().setPosition({1, 0, 0});
    run(200);
    leader->transform().setPosition({0, 0, -40});
    run(20);
    EXPECT_EQ(s.limitValue(), 0);
    EXPECT_EQ(scene.countWithTag(kRedTeam), 0u);
}

} // namespace
