#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "crowd/follower.h"
#include "houses/nearest_member.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"

using namespace throng;

namespace {

// The houses' search as a scan of the crowd in order: the nearest member with a Follower that
// is no longer protected; a member replaces the best only when strictly nearer.
int scanNearest(const std::vector<GameObject*>& crowd, const Vec3& here) {
    int best = -1;
    float bestSquared = std::numeric_limits<float>::infinity(), bestDistance = bestSquared;
    for (std::size_t i = 0; i < crowd.size(); ++i) {
        const Vec3 d = crowd[i]->transform().position() - here;
        const float squared = glm::dot(d, d);
        if (squared >= bestSquared) continue;
        const Follower* f = crowd[i]->getComponent<Follower>();
        if (!f || f->involnerable) continue;
        const float dist = std::sqrt(squared);
        if (dist < bestDistance) {
            best = static_cast<int>(i);
            bestSquared = squared;
            bestDistance = dist;
        }
    }
    return best;
}

// Random crowds on a coarse lattice, so equal distances (and members on one spot) are common;
// some members protected, some without a Follower, some far out; houses inside the crowd, at
// its edge and far away. Each house is asked with no guess and with a guess (any member), as
// the guess's column of members is searched before the tree.
TEST(NearestMemberGrid, AnswersAsTheScanOnRandomCrowdsTiesIncluded) {
    std::mt19937 rng(21);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int ties = 0, found = 0;
    for (int round = 0; round < 300; ++round) {
        auto ctx = Context::inMemory();
        Scene scene(*ctx);
        std::vector<GameObject*> crowd;
        // Now and then a crowd big enough for a deep tree.
        const int n = pick(0, round % 5 == 0 ? 400 : 80), spread = pick(1, 12);
        for (int i = 0; i < n; ++i) {
            GameObject& m = scene.createObject("Member");
            Vec3 p(static_cast<float>(pick(-spread, spread)), pick(0, 3) == 0 ? 0.5f : 0.0f,
                   static_cast<float>(pick(-spread, spread)));
            if (pick(0, 30) == 0) p.x += 200.0f; // a straggler far out widens the box
            // Now and then one the scan cannot measure, or one so far its square overflows:
            // never the nearest.
            if (pick(0, 150) == 0) p.z = std::nanf("");
            if (pick(0, 150) == 0) p.z = 3e19f;
            m.transform().setPosition(p);
            if (pick(0, 9) != 0) m.addComponent<Follower>().involnerable = pick(0, 3) == 0;
            crowd.push_back(&m);
        }
        NearestMemberGrid grid;
        grid.build(crowd);
        for (int q = 0; q < 40; ++q) {
            const int far = pick(0, 4) == 0 ? 60 : 0;
            Vec3 here(static_cast<float>(pick(-spread - far, spread + far)), 0.0f,
                      static_cast<float>(pick(-spread, spread)));
            if (pick(0, 100) == 0) here.z = -3e19f; // from so far that every square overflows
            const int expected = scanNearest(crowd, here);
            ASSERT_EQ(grid.nearest(here), expected) << "round " << round << " query " << q;
            // A guess (any member, eligible or not, or none at all) never changes the answer.
            const int guess = pick(-2, n + 2);
            ASSERT_EQ(grid.nearest(here, guess), expected) << "round " << round << " guess " << guess;
            if (expected < 0) continue;
            ++found;
            // Count the answers another eligible member was as near as.
            const float best =
                distance(crowd[static_cast<std::size_t>(expected)]->transform().position(), here);
            for (std::size_t i = 0; i < crowd.size(); ++i) {
                const Follower* f = crowd[i]->getComponent<Follower>();
                if (static_cast<int>(i) != expected && f && !f->involnerable &&
                    distance(crowd[i]->transform().position(), here) == best) {
                    ++ties;
                    break;
                }
            }
        }
    }
    // The rounds must really have tried ties and answers, not only empty crowds.
    EXPECT_GT(found, 3000);
    EXPECT_GT(ties, 300);
}

// The houses' walk of the crowd (many houses, each looked up by the members near it) against
// the scan: a house with an eligible member within its radius gets the scan's answer; one without
// learns only that the nearest lies beyond, and then lastNearest() tells the scan's answer of that
// step, also after the crowd has changed. Houses of several radii (none among them) on a lattice,
// some moved between steps (they are answered by the tree until the houses are placed again).
TEST(NearestMembers, HousesWalkAnswersAsTheScanTiesIncluded) {
    std::mt19937 rng(4);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const float radii[] = {0.0f, 1.0f, 2.5f, 3.0f, 5.0f};
    int within = 0, beyond = 0, ties = 0;
    for (int round = 0; round < 60; ++round) {
        auto ctx = Context::inMemory();
        Scene scene(*ctx);
        NearestMembers& searches = NearestMembers::of(scene);
        struct House {
            Vec3 here;
            float reach;
            int slot = -1;
        };
        std::vector<House> houses;
        const int count = pick(4 * static_cast<int>(NearestMembers::kWalkFromHouses), 40),
                  spread = pick(4, 20);
        for (int h = 0; h < count; ++h)
            houses.push_back({Vec3(static_cast<float>(pick(-spread, spread)), 0.0f,
                                   static_cast<float>(pick(-spread, spread))),
                              radii[pick(0, 4)]});
        std::vector<GameObject*> crowd;
        Time t;
        for (int step = 0; step < 6; ++step) {
            // A new crowd each step: members on a half-unit lattice, so ties are common.
            crowd.clear();
            const int n = step == 4 ? 0 : pick(1, 300);
            for (int i = 0; i < n; ++i) {
                GameObject& m = scene.createObject("Member");
                Vec3 p(0.5f * static_cast<float>(pick(-2 * spread, 2 * spread)),
                       pick(0, 3) == 0 ? 0.5f : 0.0f,
                       0.5f * static_cast<float>(pick(-2 * spread, 2 * spread)));
                if (pick(0, 100) == 0) p.x = std::nanf("");
                if (pick(0, 100) == 0) p.z = 3e19f;
                m.transform().setPosition(p);
                if (pick(0, 9) != 0) m.addComponent<Follower>().involnerable = pick(0, 3) == 0;
                crowd.push_back(&m);
            }
            if (step == 3) houses[0].here.x += 0.5f, houses[1].reach = 4.0f; // moved, widened
            ++t.frameCount;
            t.fixedTime += 0.02;
            for (std::size_t h = 0; h < houses.size(); ++h) {
                House& house = houses[h];
                const NearestMembers::Answer a =
                    searches.nearestWithin(t, crowd, &house, house.slot, house.here, house.reach, -1);
                const int expected = scanNearest(crowd, house.here);
                const std::string where = "round " + std::to_string(round) + " step " + std::to_string(step) +
                                          " house " + std::to_string(h);
                if (!a.beyond) {
                    ASSERT_EQ(a.index, expected) << where;
                    if (expected < 0) continue;
                    ++within;
                    const float best = distance(
                        crowd[static_cast<std::size_t>(expected)]->transform().position(), house.here);
                    for (std::size_t i = 0; i < crowd.size(); ++i) {
                        const Follower* f = crowd[i]->getComponent<Follower>();
                        if (static_cast<int>(i) != expected && f && !f->involnerable &&
                            distance(crowd[i]->transform().position(), house.here) == best) {
                            ++ties;
                            break;
                        }
                    }
                    continue;
                }
                ++beyond;
                ASSERT_EQ(a.index, -1) << where;
                ASSERT_GE(expected, 0) << where;
                const float nearest =
                    distance(house.here, crowd[static_cast<std::size_t>(expected)]->transform().position());
                ASSERT_GT(nearest, house.reach) << where;
                // Told later, as the house asks once a step finds no one eligible.
                GameObject* member = nullptr;
                float then = 0.0f;
                ASSERT_TRUE(searches.lastNearest(a.walk, house.here, member, then)) << where;
                EXPECT_EQ(member, crowd[static_cast<std::size_t>(expected)]) << where;
                EXPECT_EQ(then, nearest) << where;
            }
        }
    }
    EXPECT_GT(within, 3000);
    EXPECT_GT(beyond, 2000);
    EXPECT_GT(ties, 100);
}

// A member destroyed after the walk that found it is told as gone; one still there is told.
TEST(NearestMembers, LastNearestTellsADestroyedMemberAsGone) {
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    NearestMembers& searches = NearestMembers::of(scene);
    std::vector<GameObject*> crowd;
    for (const float x : {-20.0f, 20.0f}) {
        GameObject& m = scene.createObject("Member");
        m.transform().setPosition(Vec3(x, 0.0f, 0.0f));
        m.addComponent<Follower>().involnerable = false;
        crowd.push_back(&m);
    }
    std::vector<int> slots(NearestMembers::kWalkFromHouses, -1);
    Time t;
    NearestMembers::Answer left, right;
    for (int step = 0; step < 2; ++step) { // the first step places the houses, the second walks
        ++t.frameCount;
        for (std::size_t h = 0; h < slots.size(); ++h) {
            const Vec3 here(h % 2 == 0 ? -10.0f : 10.0f, 0.0f, static_cast<float>(h));
            const NearestMembers::Answer a =
                searches.nearestWithin(t, crowd, &slots[h], slots[h], here, 1.0f, -1);
            if (h == 0) left = a;
            if (h == 1) right = a;
        }
    }
    ASSERT_TRUE(left.beyond && right.beyond);
    scene.destroy(*crowd[0]);
    scene.tick(0.0f); // the destroyed leave at the frame's end
    GameObject* member = crowd[1];
    float then = 0.0f;
    ASSERT_TRUE(searches.lastNearest(left.walk, Vec3(-10.0f, 0.0f, 0.0f), member, then));
    EXPECT_EQ(member, nullptr);
    EXPECT_FLOAT_EQ(then, 10.0f);
    ASSERT_TRUE(searches.lastNearest(right.walk, Vec3(10.0f, 0.0f, 1.0f), member, then));
    EXPECT_EQ(member, crowd[1]);
    EXPECT_FLOAT_EQ(then, std::sqrt(101.0f));
}

TEST(NearestMemberGrid, NoEligibleMemberFindsNoOne) {
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    std::vector<GameObject*> crowd;
    for (int i = 0; i < 3; ++i) {
        GameObject& m = scene.createObject("Member");
        m.addComponent<Follower>(); // still protected
        crowd.push_back(&m);
    }
    GameObject& stranger = scene.createObject("NoFollower");
    crowd.push_back(&stranger);
    NearestMemberGrid grid;
    grid.build(crowd);
    EXPECT_EQ(grid.nearest(Vec3(0.0f)), -1);
    EXPECT_EQ(grid.nearest(Vec3(std::nanf(""), 0.0f, 0.0f)), -1);
}

} // namespace
