#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crowd/crowd_roster.h"
#include "crowd/follower.h"
#include "platform/anim/locomotion.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_agent.h"

using namespace throng;

namespace {

// A member as the crowd steps look at it: some carry every component, some miss one.
GameObject& makeMember(Scene& scene, const std::string& tag, int kind) {
    GameObject& m = scene.createObject("Member");
    if (kind != 1) m.addComponent<Follower>();
    if (kind != 2) m.addComponent<NavMeshAgent>();
    if (kind != 3) m.addComponent<CharacterLocomotion>();
    m.setTag(tag);
    return m;
}

// The roster must say what looking every member up afresh says, in the tag list's order.
void expectFresh(const std::vector<CrowdRoster::Member>& roster, const std::vector<GameObject*>& crowd,
                 const GameObject& leader, int step) {
    ASSERT_EQ(roster.size(), crowd.size()) << "step " << step;
    for (std::size_t i = 0; i < crowd.size(); ++i) {
        const GameObject& m = *crowd[i];
        EXPECT_EQ(roster[i].object, &m) << "step " << step << " member " << i;
        EXPECT_EQ(roster[i].id, m.id()) << "step " << step << " member " << i;
        EXPECT_EQ(roster[i].follower, m.getComponent<Follower>()) << "step " << step << " member " << i;
        EXPECT_EQ(roster[i].agent, m.getComponent<NavMeshAgent>()) << "step " << step << " member " << i;
        EXPECT_EQ(roster[i].body, m.getComponent<CharacterLocomotion>())
            << "step " << step << " member " << i;
        EXPECT_EQ(roster[i].namedAsLeader, &m == &leader || m.name() == leader.name())
            << "step " << step << " member " << i;
    }
}

} // namespace

// Random conversions, eliminations, returns, destructions with new members made in their place
// (so freed objects' memory comes back as other members), late components and renames: after
// every change and frame the kept roster equals a fresh look-up.
TEST(CrowdRosterTest, AKeptRosterAlwaysEqualsAFreshLookUp) {
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    GameObject& leader = scene.createObject("RedLead");
    std::vector<GameObject*> all;
    for (int i = 0; i < 60; ++i) all.push_back(&makeMember(scene, i % 3 ? "RedTeam" : "BlueTeam", i % 7));
    scene.birth();

    CrowdRoster roster;
    std::mt19937 rng(7);
    for (int step = 0; step < 400; ++step) {
        GameObject& m = *all[rng() % all.size()];
        switch (rng() % 7) {
        case 0:
            m.setTag(m.tag() == "RedTeam" ? "BlueTeam" : "RedTeam");
            break;
        case 1:
            m.setActive(!m.activeSelf());
            break;
        case 2: { // destroyed at the frame's end; a new member takes its place, often in the
                  // same memory (the last member: the same place in the list too)
            const auto& reds = scene.findWithTag("RedTeam");
            GameObject& doomed = rng() % 2 && !reds.empty() ? *reds.back() : m;
            scene.destroy(doomed);
            scene.tick(1.0f / 60.0f);
            std::erase(all, &doomed);
            all.push_back(&makeMember(scene, "RedTeam", static_cast<int>(rng() % 7)));
            scene.birth();
            break;
        }
        case 3:
            if (!m.getComponent<Follower>()) m.addComponent<Follower>();
            break;
        case 4:
            m.setName(rng() % 2 ? "RedLead" : "Member");
            break;
        case 5:
            scene.tick(1.0f / 60.0f);
            break;
        default:
            break; // nothing changed: the roster is kept as it is
        }
        const std::vector<GameObject*> crowd = scene.findWithTag("RedTeam");
        expectFresh(roster.refresh(scene, "RedTeam", crowd, leader), crowd, leader, step);
        if (step == 200) leader.setName("Member"); // the leader's own name counts too
    }
}

// One roster serves one tag at a time; asked about another it starts over.
TEST(CrowdRosterTest, AnotherTagIsLookedUpAfresh) {
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    GameObject& leader = scene.createObject("Lead");
    makeMember(scene, "RedTeam", 0);
    makeMember(scene, "BlueTeam", 2);
    scene.birth();
    CrowdRoster roster;
    for (const char* tag : {"RedTeam", "BlueTeam", "RedTeam"}) {
        const std::vector<GameObject*> crowd = scene.findWithTag(tag);
        expectFresh(roster.refresh(scene, tag, crowd, leader), crowd, leader, 0);
    }
}

// A leader's slots, kept turned from frame to frame, must land where Transform::position puts
// them, bit for bit, whatever the leader and the slots do between frames: stand still, move,
// turn (by a hair, or back to an earlier rotation), a slot moved under it or taken elsewhere;
// past the slots whose offsets are kept too.
TEST(SlotFrameTest, KeptSlotOffsetsGiveTheTransformsOwnPositions) {
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    GameObject& leader = scene.createObject("Lead");
    GameObject& elsewhere = scene.createObject("Elsewhere");
    elsewhere.transform().setPosition({3.0f, 0.0f, -7.0f});
    std::vector<GameObject*> slots;
    for (std::size_t i = 0; i < SlotOffsets::kKept + 8; ++i) {
        GameObject& s = scene.createObject("Slot");
        s.transform().setParent(&leader.transform(), false);
        s.transform().setLocalPosition(
            {0.37f * static_cast<float>(i % 5) - 0.8f, 0.0f, -1.3f * static_cast<float>(i / 5) - 0.1f});
        slots.push_back(&s);
    }
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const Quat first = glm::angleAxis(0.3f, Vec3(0, 1, 0));
    leader.transform().setRotation(first);
    SlotOffsets offsets;
    for (int frame = 0; frame < 200; ++frame) {
        Transform& lead = leader.transform();
        switch (rng() % 6) {
        case 0: // stands still
            break;
        case 1:
            lead.setPosition(lead.position() + Vec3(unit(rng), 0.0f, unit(rng)));
            break;
        case 2: // a hair's turn
            lead.setRotation(
                glm::normalize(lead.rotation() * glm::angleAxis(1e-6f * unit(rng), Vec3(0, 1, 0))));
            break;
        case 3:
            lead.setRotation(rng() % 2 ? first : glm::angleAxis(3.0f * unit(rng), Vec3(0, 1, 0)));
            break;
        case 4: { // a slot moved under the leader, or to another parent and back
            Transform& s = slots[rng() % slots.size()]->transform();
            if (rng() % 3 == 0)
                s.setParent(s.parent() == &lead ? &elsewhere.transform() : &lead, false);
            else
                s.setLocalPosition(s.localPosition() + Vec3(unit(rng), 0.0f, unit(rng)));
            break;
        }
        default: // the leader under another object: its slots' world placement moves with both
            lead.setParent(lead.parent() ? nullptr : &elsewhere.transform(), true);
            break;
        }
        // Fewer slots some frames (a smaller crowd), all of them others.
        const std::size_t used = frame % 4 == 0 ? slots.size() / 2 : slots.size();
        const SlotFrame frameSlots(lead, offsets, used);
        for (std::size_t i = 0; i < used; ++i) {
            const Vec3 got = frameSlots.of(i, slots[i]->transform());
            const Vec3 want = slots[i]->transform().position();
            EXPECT_EQ(std::memcmp(&got, &want, sizeof(Vec3)), 0) << "frame " << frame << " slot " << i;
        }
    }
}

// The wide rotation gives glm's quaternion times vector to the bit, and the placed point the
// origin plus it: unit and other quaternions, offsets small, large and of mixed signs.
TEST(SlotFrameTest, WideTurnGivesGlmsRotationToTheBit) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<int> power(-20, 20);
    auto value = [&] { return std::ldexp(unit(rng), power(rng)); };
    for (int run = 0; run < 20000; ++run) {
        Quat q(unit(rng), unit(rng), unit(rng), unit(rng));
        if (run % 2 == 0) q = glm::normalize(q);
        const Vec3 v(value(), value(), value()), origin(value(), value(), value());
        const Turn turn(q);
        const Vec3 got = turn(v), want = q * v;
        ASSERT_EQ(std::memcmp(&got, &want, sizeof(Vec3)), 0) << run;
        const Vec3 placed = turn.placed(origin, v), wantPlaced = origin + q * v;
        ASSERT_EQ(std::memcmp(&placed, &wantPlaced, sizeof(Vec3)), 0) << run;
    }
}
