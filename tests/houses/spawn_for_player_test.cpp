/*
 * Drives a spawn-point house frame by frame and checks what the player's leader and the opponents
 * can make of it. A test builds the house, forces a model by its draw number, then either walks
 * the leader in to capture it or calls EnemySpawning() for the opponents' side. Results are read
 * from the house's own components, the progress bar and the number of tagged members near a spot.
 * Members given at the capture appear at the leader and later batches at the spawn point, so the
 * two are counted apart. The expected times come from waits rounded up to whole frames.
 */
#include <gtest/gtest.h>

#include "house_fixture.h"
#include "houses/spawn_for_player.h"
#include "platform/anim/animator.h"
#include "platform/nav/nav_obstacle.h"
#include "platform/physics/collider.h"

using namespace throng;
using namespace throng::test;

namespace {

constexpr Color kBlack{0, 0, 0, 1};
const Vec3 kInside{2, 0, 0};
const Vec3 kOutside{0, 0, -40};

// A spawn-point house at the origin as the level builds it, and the player's leader with its
// own capsule, standing outside. Frames are 1/60 s.
struct SpawnHouse : HouseFixture {
    SpawnForPlayer* sp = nullptr;
    GameObject* green = nullptr;
    TextureRef greenBody = makeTexture("GreenBody", {0, 1, 0, 1});

    // May be called again within one test; sp, green and bar then refer to the newest house. The
    // loops below switch the previous house off first, so only one reacts to the leader.
    void makeSpawnHouse(const std::string& tagof = kGreenTeam) {
        green = &scene.createObject(kAiGreen);
        auto& body = leader->addComponent<CapsuleCollider>();
        body.center = Vec3(0, 1, 0);
        SpawnPointHouseData data;
        data.tagof = tagof;
        // The kit must hold the green body before the house is built from it; a test later looks
        // for this texture on the green members made.
        kit.teamBodies[kGreenTeam] = greenBody;
        GameObject& h = buildSpawnPointHouse(scene, data, kit, "SpawnHouse0");
        sp = h.getComponent<SpawnForPlayer>();
        bar = sp->bar.get();
        scene.birth();
        run();
    }
    // The model for draw r, all three hidden before, as in the scene.
    void model(int r) {
        // The hiding matters for a draw of 70, which does nothing while a model is already shown.
        for (auto* m : {sp->normalHouse.get(), sp->boxHouse.get(), sp->multiStoryHouse.get()})
            m->setActive(false);
        sp->chooseModel(r);
    }
    void walk(const Vec3& at) { leader->transform().setPosition(at); }
    // The tests take this exact colour as the sign that a capture is complete.
    bool blue() const { return sp->currentColor == Color32{0, 0, 255, 255}; }
    // Runs a frame before each check, so a condition that already holds gives 1, not 0. It gives
    // -1 when the limit runs out, which is why callers assert a result above 0. The default limit
    // of 3000 frames is 50 seconds.
    int frameUntil(const std::function<bool()>& done, int limit = 3000) {
        for (int n = 1; n <= limit; ++n) {
            run();
            if (done()) return n;
        }
        return -1;
    }
    int playerMembersOnLeader() { return membersAt(kPlayerTeam, leader->transform().position()); }
    Vec3 spot() const { return sp->spawnPoint->position(); }
};

TEST_F(SpawnHouse, ModelRadiiAndTicksFollowTheDraw) {
    makeSpawnHouse();
    struct Case {
        int r;
        const char* shown; // null: none
        float radius, load, spawn;
    };
    // The draws sit on the edges of the ranges: 0 to 35 normal, 36 to 69 box, 71 to 99
    // multi-storey. 70 falls between them and shows the normal house without setting a radius.
    const Case cases[] = {
        {0, "NormalHouse", 0.7f, 0.001f, 0.03f},      {35, "NormalHouse", 0.7f, 0.001f, 0.03f},
        {36, "BoxHouse", 0.7f, 0.001f, 0.03f},        {69, "BoxHouse", 0.7f, 0.001f, 0.03f},
        {70, "NormalHouse", 0.9f, 0.001f, 0.03f},     {71, "MultiStoryHouse", 1.15f, 0.02f, 0.08f},
        {99, "MultiStoryHouse", 1.15f, 0.02f, 0.08f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        // Known values go in before each draw, so one that the draw leaves alone can be told from
        // one it sets. The 0.9 expected for 70 is this preset, still untouched.
        sp->colliderNav->radius = sp->bulidingColliders->radius = 0.9f;
        sp->loadTime = sp->spawnTime = -1.0f;
        model(c.r);
        for (auto* m : {sp->normalHouse.get(), sp->boxHouse.get(), sp->multiStoryHouse.get()})
            EXPECT_EQ(m->activeSelf(), m->name() == c.shown) << m->name();
        EXPECT_FLOAT_EQ(sp->colliderNav->radius, c.radius);
        EXPECT_FLOAT_EQ(sp->bulidingColliders->radius, c.radius);
        EXPECT_FLOAT_EQ(sp->loadTime, c.load);
        EXPECT_FLOAT_EQ(sp->spawnTime, c.spawn);
    }
    // r = 70 with a model already shown changes nothing.
    model(40);
    sp->loadTime = -1.0f;
    // Called directly, as model() would hide the box house that 40 has just shown.
    sp->chooseModel(70);
    EXPECT_FALSE(sp->normalHouse->activeSelf());
    EXPECT_FLOAT_EQ(sp->loadTime, -1.0f);
}

TEST_F(SpawnHouse, LeaderLeavingAtSixtyResetsAndANewEntryStartsFromZero) {
    makeSpawnHouse();
    model(0);
    walk(kInside);
    run();
    EXPECT_EQ(sp->limitValue(), 1);
    EXPECT_TRUE(sp->captureClock->activeSelf());
    EXPECT_EQ(sp->clockColor->color, kPlayerColor);
    // Waits for exactly 60, so a bar that jumped over that value would end in -1 and fail here.
    ASSERT_GT(frameUntil([&] { return bar->current == 60; }), 0);
    walk(kOutside);
    run();
    EXPECT_EQ(sp->limitValue(), 0);
    EXPECT_FALSE(sp->captureClock->activeSelf());
    EXPECT_EQ(sp->clockColor->color, kBlack);
    EXPECT_EQ(sp->hulaColor->color, kBlack);
    run(10);
    EXPECT_EQ(bar->current, 60); // the clock stopped where it stood

    walk(kInside);
    run();
    // The frame of entry may already have moved the bar by one, so 0 and 1 both count as a fresh
    // start.
    EXPECT_LE(bar->current, 1);
    EXPECT_EQ(sp->clockColor->color, kPlayerColor);
    const int restart = bar->current; // read before the frames run, whichever argument goes first
    // A full capture takes 95 frames from an empty bar, one count a frame. With 1 already on the
    // bar, 94 remain.
    EXPECT_EQ(frameUntil([&] { return blue(); }), 95 - restart);
}

TEST_F(SpawnHouse, CaptureSpawnsOnTheLeaderAndPaintsTheModel) {
    struct Case {
        int r;
        int members;
    };
    for (const Case& c : {Case{0, 2}, Case{50, 2}, Case{80, 3}}) {
        SCOPED_TRACE(c.r);
        makeSpawnHouse();
        model(c.r);
        walk(kInside);
        ASSERT_GT(frameUntil([&] { return blue(); }), 0);
        EXPECT_EQ(playerMembersOnLeader(), c.members);
        EXPECT_EQ(bar->current, 100);
        EXPECT_EQ(sp->gameObject().getComponent<MeshRenderer>()->material().color, kPlayerColor);
        EXPECT_EQ(sp->selectionGround->material().mainTexture, kit.blueSelection);
        EXPECT_TRUE(sp->cloudEffect->activeSelf());
        EXPECT_TRUE(sp->houseAnim->isTriggerSet(kCapturedTrigger));
        // Three members mark the multi-storey case. Its four parts get their own textures while
        // the house renderer is grey; the other two models turn that renderer blue.
        if (c.members == 3) {
            EXPECT_EQ(sp->mrS1->material().mainTexture, kit.multiS1);
            EXPECT_EQ(sp->mrS2->material().mainTexture, kit.multiS2);
            EXPECT_EQ(sp->mrS2b->material().mainTexture, kit.multiS2);
            EXPECT_EQ(sp->mrS3->material().mainTexture, kit.multiS3);
            EXPECT_EQ(sp->house->material().mainTexture, kit.greyHouse);
        } else {
            EXPECT_EQ(sp->house->material().mainTexture, kit.blueHouse);
        }
        for (GameObject* m : scene.findWithTag(kPlayerTeam)) {
            EXPECT_EQ(follower(*m).target.get(), &leader->transform());
            // All cases share one scene, so this case's members must be out of the next one's
            // count.
            m->setActive(false);
        }
        // The leader goes out before the next house is built, so that walking in is a new entry
        // there.
        walk(kOutside);
        run();
        sp->gameObject().setActive(false);
    }
}

TEST_F(SpawnHouse, AfterTheCaptureTheLeaderComingAndGoingChangesNothing) {
    makeSpawnHouse();
    model(0);
    walk(kInside);
    ASSERT_GT(frameUntil([&] { return blue(); }), 0);
    walk(kOutside);
    run(3);
    walk(kInside);
    run(3);
    // Before a capture, leaving sets this back to 0; a captured house keeps it at 1 and its clock
    // stays shown.
    EXPECT_EQ(sp->limitValue(), 1);
    EXPECT_TRUE(sp->captureClock->activeSelf());
    EXPECT_EQ(bar->current, 100);
    // A second capture would have added two more members, making four.
    EXPECT_EQ(playerMembersOnLeader(), 2);
}

TEST_F(SpawnHouse, NormalHouseProducesOneAndBoxHouseTwoPerBatch) {
    for (const auto& [r, batch] : {std::pair{0, 1}, std::pair{50, 2}}) {
        SCOPED_TRACE(r);
        makeSpawnHouse();
        model(r);
        walk(kInside);
        ASSERT_GT(frameUntil([&] { return blue(); }), 0);
        // The leader stays away from here on, so the batches come without anyone near the house.
        walk(kOutside);
        // 99 waits of 0.03 s, each two frames long.
        runSeconds(3.2f);
        EXPECT_EQ(membersAt(kPlayerTeam, spot()), 0);
        // A wait of 0.03 s is 1.8 frames and so takes two. 99 waits are 198 frames, or 3.3 s,
        // which lies between the checks at 3.2 and 3.5 s.
        runSeconds(0.3f);
        EXPECT_EQ(membersAt(kPlayerTeam, spot()), batch);
        runSeconds(3.4f);
        EXPECT_EQ(membersAt(kPlayerTeam, spot()), 2 * batch);
        for (GameObject* m : scene.findWithTag(kPlayerTeam)) m->setActive(false);
        sp->gameObject().setActive(false);
    }
}

// At house level 4 (one more every second batch) the normal house's second batch is two.
TEST_F(SpawnHouse, TheHouseLevelAddsToTheBatchesItsRateNames) {
    // Stored before the house is built, so that the level is in place when the house starts.
    ctx->store.setInt("houseLev", 4);
    makeSpawnHouse();
    model(0);
    walk(kInside);
    ASSERT_GT(frameUntil([&] { return blue(); }), 0);
    walk(kOutside);
    runSeconds(3.5f);
    EXPECT_EQ(membersAt(kPlayerTeam, spot()), 1);
    runSeconds(3.4f);
    // The batches are 1, 2 and 1, due about 3.3 s apart, which gives totals of 1, 3 and 4.
    EXPECT_EQ(membersAt(kPlayerTeam, spot()), 3);
    runSeconds(3.4f);
    EXPECT_EQ(membersAt(kPlayerTeam, spot()), 4);
}

TEST_F(SpawnHouse, OpponentProductionRunsWhileItsLeaderIsActiveThenGreysTheHouse) {
    makeSpawnHouse(kGreenTeam);
    model(0);
    sp->EnemySpawning();
    runSeconds(3.4f);
    ASSERT_EQ(membersAt(kGreenTeam, spot()), 1);
    GameObject* made = scene.findWithTag(kGreenTeam).front();
    EXPECT_EQ(made->getComponentInChildren<SkinnedMeshRenderer>()->material().mainTexture, greenBody);
    runSeconds(3.3f);
    EXPECT_EQ(membersAt(kGreenTeam, spot()), 2);

    green->setActive(false);
    // Shown by hand, since no capture has switched it on; otherwise its hiding below would prove
    // nothing.
    sp->captureClock->setActive(true);
    runSeconds(3.5f);
    EXPECT_EQ(scene.countWithTag(kGreenTeam), 2u);
    EXPECT_EQ(sp->house->material().mainTexture, kit.greyHouse);
    EXPECT_EQ(sp->selectionGround->material().mainTexture, kit.greySelection);
    EXPECT_FALSE(sp->captureClock->activeSelf());
    // Long enough for about three more batches, so the unchanged count shows that production has
    // ended and not just skipped one.
    runSeconds(10.0f);
    EXPECT_EQ(scene.countWithTag(kGreenTeam), 2u);
}

TEST_F(SpawnHouse, PinkHouseWithItsTowerGreysOnlyTheTower) {
    makeSpawnHouse(kPinkTeam); // no pink leader in this scene: it counts as eliminated
    model(80);
    // With the tower on, the grey goes to the tower and the four body parts keep their texture.
    sp->tower1->setActive(true);
    // The body in pink, so a greying of the body would show.
    const TextureRef pinkBody = makeTexture("PinkBody", {1, 0, 0.7f, 1});
    for (const Ref<MeshRenderer>* r : {&sp->mrS1, &sp->mrS2, &sp->mrS2b, &sp->mrS3})
        (*r)->material().mainTexture = pinkBody;
    sp->EnemySpawning();
    // 0.08 s is 4.8 frames and so takes five; 98 waits are 490 frames, about 8.2 s, just inside
    // this run.
    runSeconds(8.5f); // 98 waits of 0.08 s
    EXPECT_EQ(sp->tower1->getComponent<SpriteRenderer>()->material().mainTexture, sp->tower1Grey);
    for (const Ref<MeshRenderer>* r : {&sp->mrS1, &sp->mrS2, &sp->mrS2b, &sp->mrS3})
        EXPECT_EQ((*r)->material().mainTexture, pinkBody);
    EXPECT_EQ(sp->selectionGround->material().mainTexture, kit.greySelection);
    EXPECT_EQ(scene.countWithTag(kPinkTeam), 0u);
}

TEST_F(SpawnHouse, LeaderEnteringEndsARunningOpponentProduction) {
    makeSpawnHouse(kGreenTeam);
    model(0);
    sp->EnemySpawning();
    // Stops well before the first batch, due after about 3.3 s, so a count of 0 at the end means
    // the entry cancelled it.
    runSeconds(1.0f);
    walk(kInside);
    // Five frames are far short of the 95 a capture needs.
    run(5);
    walk(kOutside); // no capture either
    runSeconds(10.0f);
    EXPECT_EQ(scene.countWithTag(kGreenTeam), 0u);
    EXPECT_FALSE(blue());
}

TEST_F(SpawnHouse, ATagNamingNoTeamNeverProduces) {
    makeSpawnHouse("Nobody");
    model(0);
    // Greying a house hides its clock, so a clock still shown at the end proves that no greying
    // took place.
    sp->captureClock->setActive(true);
    sp->EnemySpawning();
    runSeconds(10.0f);
    EXPECT_EQ(scene.countWithTag("Nobody"), 0u);
    EXPECT_TRUE(sp->captureClock->activeSelf()); // nor is it greyed
}

} // namespace
