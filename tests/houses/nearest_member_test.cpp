#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "crowd/follower.h"
#include "houses/nearest_member.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"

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
