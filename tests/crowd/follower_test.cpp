#include <gtest/gtest.h>

#include "support/crowd_fixture.h"

using namespace throng;
using namespace throng::test;

namespace {

// Two teams side by side; their leaders stand close to where the members are made, so members
// become vulnerable on their first frame, unless a test says otherwise.
struct ConversionFixture : CrowdFixture {
    GameObject* blueLead = nullptr;
    GameObject* redLead = nullptr;

    ConversionFixture() {
        blueLead = &marker("BlueLead", {-5, 0, 5});
        redLead = &marker("RedLead", {5, 0, 5});
    }

    GameObject& member(const char* tag, const Vec3& at, int crowd) {
        GameObject& m = spawn(at, std::string(tag));
        Follower& f = follower(m);
        f.master = &(std::string_view(tag) == kRedTeam ? redLead : blueLead)->transform();
        f.myCrowd = crowd;
        return m;
    }
    // Runs frame by frame until the member's tag changes; the frames it took, or -1.
    int framesUntilRetagged(GameObject& m, int limit) {
        const std::string before = m.tag();
        for (int i = 1; i <= limit; ++i) {
            run();
            if (m.tag() != before) return i;
        }
        return -1;
    }
};

} // namespace

TEST_F(ConversionFixture, EqualCrowdsNeverConvert) {
    GameObject& blue = member(kPlayerTeam, {-5, 0, 0}, 9);
    GameObject& red = member(kRedTeam, {5, 0, 0}, 9);
    run(2);
    ASSERT_FALSE(follower(blue).involnerable);
    ASSERT_FALSE(follower(red).involnerable);
    place(blue, {0.75f, 0, 0});
    place(red, {-0.75f, 0, 0});
    run(30);
    EXPECT_EQ(blue.tag(), kPlayerTeam);
    EXPECT_EQ(red.tag(), kRedTeam);
    EXPECT_FALSE(follower(blue).converted);
    EXPECT_FALSE(follower(red).converted);
    EXPECT_EQ(follower(red).stopCount(), 0);
}

// Whichever member the contact reaches first, only the larger crowd's member acts.
TEST_F(ConversionFixture, LargerCrowdConvertsAndCoolsDownForConvertTime) {
    for (bool redFirst : {true, false}) {
        SCOPED_TRACE(redFirst ? "red made first" : "blue made first");
        const float z = redFirst ? 20.0f : 40.0f; // a fresh spot for each round
        blueLead->transform().setPosition({0, 0, z});
        redLead->transform().setPosition({0, 0, z});
        GameObject* red = nullptr;
        GameObject* blue = nullptr;
        if (redFirst) red = &member(kRedTeam, {5, 0, z}, 10);
        blue = &member(kPlayerTeam, {-5, 0, z}, 9);
        if (!redFirst) red = &member(kRedTeam, {5, 0, z}, 10);
        GameObject& effect = *follower(*red).particle;
        run(2);

        place(*blue, {-0.5f, 0, z});
        place(*red, {0.5f, 0, z});
        ASSERT_GT(framesUntilRetagged(*blue, 5), 0);
        EXPECT_EQ(blue->tag(), kRedTeam);
        EXPECT_EQ(red->tag(), kRedTeam);
        EXPECT_TRUE(follower(*blue).converted);
        EXPECT_FALSE(follower(*red).converted);
        EXPECT_TRUE(effect.activeSelf());
        EXPECT_EQ(follower(*red).lastVictim(), blue);
        EXPECT_EQ(follower(*red).stopCount(), 1);
        // The victim's own fields wait for its new leader.
        EXPECT_EQ(follower(*blue).myCrowd, 9);
        EXPECT_EQ(follower(*blue).master.get(), &blueLead->transform());

        run(59); // convertTime 1 s = 60 frames after the conversion frame
        EXPECT_TRUE(follower(*blue).converted);
        run(1);
        EXPECT_FALSE(follower(*blue).converted);
        EXPECT_EQ(follower(*red).stopCount(), 0);
        EXPECT_EQ(blue->tag(), kRedTeam);
        // Far apart again before the next round.
        place(*blue, {-30, 0, 0});
        place(*red, {30, 0, 0});
        run(2);
    }
}

TEST_F(ConversionFixture, ProtectedMembersNeitherConvertNorAreConverted) {
    for (bool converterProtected : {true, false}) {
        SCOPED_TRACE(converterProtected ? "converter protected" : "victim protected");
        const float z = converterProtected ? 0.0f : 30.0f;
        blueLead->transform().setPosition({0, 0, z + 5});
        redLead->transform().setPosition({0, 0, z + 5});
        GameObject& red = member(kRedTeam, {0.5f, 0, z}, 10);
        GameObject& blue = member(kPlayerTeam, {-0.5f, 0, z}, 4);
        // The protected one's leader is far off: it never came within 15 units.
        GameObject& faraway = marker("FarLead", {0, 0, z + 100});
        follower(converterProtected ? red : blue).master = &faraway.transform();
        run(30);
        EXPECT_TRUE(follower(converterProtected ? red : blue).involnerable);
        EXPECT_FALSE(follower(converterProtected ? blue : red).involnerable);
        EXPECT_EQ(blue.tag(), kPlayerTeam);
        EXPECT_EQ(red.tag(), kRedTeam);
    }
}

TEST_F(CrowdFixture, ProtectionEndsOnlyStrictlyInsideFifteenUnitsAndForGood) {
    struct Case {
        float gap;
        bool protectedAfter;
    };
    float z = 0;
    for (const Case& c : {Case{15.0f, true}, Case{14.99f, false}}) {
        SCOPED_TRACE(c.gap);
        GameObject& lead = marker("Lead", {0, 0, z});
        GameObject& m = spawn({c.gap, 0, z}, std::string(kRedTeam));
        follower(m).master = &lead.transform();
        run(3);
        EXPECT_FLOAT_EQ(follower(m).distance, c.gap);
        EXPECT_EQ(follower(m).involnerable, c.protectedAfter);
        EXPECT_EQ(follower(m).invLatch(), c.protectedAfter ? 0 : 1);
        // Falling far behind later changes nothing.
        lead.transform().setPosition({0, 0, z + 200});
        run(3);
        EXPECT_EQ(follower(m).involnerable, c.protectedAfter);
        z += 50;
    }
}

TEST_F(CrowdFixture, UnadoptedMemberGoesByTheTemplateDistance) {
    struct Case {
        float templateDistance;
        bool protectedAfter;
    };
    float x = 0;
    for (const Case& c : {Case{14.0f, false}, Case{15.0f, true}, Case{100.0f, true}}) {
        SCOPED_TRACE(c.templateDistance);
        settings.distance = c.templateDistance;
        GameObject& m = spawn({x, 0, 0}, std::nullopt);
        run(2);
        EXPECT_EQ(follower(m).involnerable, c.protectedAfter);
        EXPECT_FLOAT_EQ(follower(m).distance, c.templateDistance); // no master: kept
        x += 10;
    }
}

TEST_F(ConversionFixture, LeadersAndSceneryAreNeverConverted) {
    GameObject& red = member(kRedTeam, {5, 0, 0}, 10);
    GameObject& leader = marker("OurPlayer", {-5, 0, 0});
    leader.setTag(kPTeamMaster);
    leader.addComponent<SphereCollider>().isTrigger = true;
    run(2);
    place(red, {-4.5f, 0, 0});
    run(10);
    EXPECT_EQ(leader.tag(), kPTeamMaster);
    EXPECT_EQ(follower(red).stopCount(), 0);
    EXPECT_FALSE(follower(red).particle->activeSelf());
}

// Converter at the centre, victims around it, none of the victims touching one another.
TEST_F(ConversionFixture, BusyConverterWaitsForAnExitAndEachSequenceFreesItsOwnVictim) {
    GameObject& red = member(kRedTeam, {0, 0, -10}, 10);
    GameObject& first = member(kPlayerTeam, {10, 0, 0}, 5);
    GameObject& second = member(kPlayerTeam, {-10, 0, 0}, 5);
    GameObject& third = member(kPlayerTeam, {0, 0, 10}, 5);
    blueLead->transform().setPosition({0, 0, 0});
    redLead->transform().setPosition({0, 0, 0});
    run(2);

    place(red, {0, 0, 0});
    place(first, {1.5f, 0, 0});
    ASSERT_GT(framesUntilRetagged(first, 5), 0);
    int sinceFirst = 0; // frames since the first conversion

    place(second, {-1.5f, 0, 0}); // touches while the converter is busy
    run(10);
    sinceFirst += 10;
    EXPECT_EQ(second.tag(), kPlayerTeam);
    EXPECT_EQ(follower(red).stopCount(), 1);

    place(first, {10, 0, 0}); // leaves the converter's volume: free again at once
    run(3);
    sinceFirst += 3;
    EXPECT_EQ(follower(red).stopCount(), 0);
    EXPECT_EQ(second.tag(), kPlayerTeam); // still touching, but it entered while we were busy

    place(third, {0, 0, 1.5f});
    const int took = framesUntilRetagged(third, 5);
    ASSERT_GT(took, 0);
    sinceFirst += took;
    EXPECT_EQ(follower(red).lastVictim(), &third);
    EXPECT_EQ(follower(red).stopCount(), 1);

    // The first sequence ends 1 s (60 frames) after the first conversion and frees the first
    // victim; the third stays cooling down until its own second has passed.
    run(59 - sinceFirst);
    EXPECT_TRUE(follower(first).converted);
    run(1);
    EXPECT_FALSE(follower(first).converted);
    EXPECT_TRUE(follower(third).converted);
    EXPECT_EQ(follower(red).stopCount(), 0);
    run(sinceFirst - 1);
    EXPECT_TRUE(follower(third).converted);
    run(1);
    EXPECT_FALSE(follower(third).converted);
}

// A member still cooling down from its own conversion sits out every contact, on either side.
TEST_F(ConversionFixture, MemberCoolingDownNeitherConvertsNorIsConverted) {
    struct Case {
        const char* name;
        bool coolingConverts; // the cooling member has the larger crowd
    };
    float z = 0;
    for (const Case& c : {Case{"cooling member is the larger crowd", true},
                          Case{"cooling member is the smaller crowd", false}}) {
        SCOPED_TRACE(c.name);
        blueLead->transform().setPosition({0, 0, z});
        redLead->transform().setPosition({0, 0, z});
        GameObject& cooling = member(kRedTeam, {0.5f, 0, z}, c.coolingConverts ? 10 : 4);
        GameObject& other = member(kPlayerTeam, {-30, 0, z}, c.coolingConverts ? 4 : 10);
        run(2);
        follower(cooling).converted = true; // as its converter left it
        place(other, {-0.5f, 0, z});
        run(20);
        EXPECT_EQ(cooling.tag(), kRedTeam);
        EXPECT_EQ(other.tag(), kPlayerTeam);
        EXPECT_EQ(follower(cooling).stopCount(), 0);
        EXPECT_EQ(follower(other).stopCount(), 0);
        place(other, {-30, 0, z + 100});
        z += 40;
    }
}
