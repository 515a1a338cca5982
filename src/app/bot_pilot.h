#pragma once
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/ref.h"
#include <cstdint>

namespace throng {

class Ai;
class GameObject;
class Pilot;
class VirtualJoystick;

// Plays the stick in headless runs as a cautious player would: it walks to the nearest house
// the player does not own, waits beside it while the crowd takes it, and runs from any rival
// in sight whose crowd is at least its own, and chases down a clearly smaller one nearby
// (anywhere, once its own crowd is big). It presses start at once and collect at the results,
// both through the Pilot.
class BotPilot : public Component {
public:
    Ref<Pilot> pilot; // presses go through it: start at once, collect at the results
    // The bot's own draws, seeded from the run's seed. They stay apart from the game's random
    // source, so a recording of the bot's input replays the same match without the bot.
    Random choices;
    Ref<VirtualJoystick> stick;
    Ref<Transform> leader;
    Vec3 mapMin{-50, 0, -50}, mapMax{50, 0, 50};
    float decideEvery = 0.1f;  // seconds between looks at the map
    float edgeMargin = 8.0f;   // how near the edge it stops walking outwards
    float sight = 45.0f;       // a rival this near sees the player's leader
    float arrive = 2.2f;       // how near a house the leader stops for its crowd to take it
    float patience = 6.0f;     // seconds it waits at a house that does not turn blue
    float forgetAfter = 10.0f; // seconds before a house it gave up on is tried again
    float huntReach = 40.0f;   // a clearly smaller rival this near is chased down
    int huntFrom = 10;         // the crowd it needs before it chases anyone
    int huntAllFrom = 60;      // from this crowd on it chases a smaller rival anywhere on the map

    void start() override;
    void update() override;

private:
    struct GivenUp {
        Ref<GameObject> house;
        double until = 0.0;
    };

    Sequence drive();
    void decide();
    // Steers away from the rivals that could take the crowd; false when none is in sight.
    bool flee(const Vec3& at, int ownCrowd);
    // Steers at the nearest rival in reach with at most two thirds of its crowd; false when none.
    bool hunt(const Vec3& at, int ownCrowd);
    GameObject* nextHouse(const Vec3& at) const;
    void steer(Vec3 direction, const Vec3& at);
    void wander(const Vec3& at);
    bool givenUp(const GameObject* house) const;

    std::vector<Ref<Ai>> rivals_;
    std::vector<GivenUp> givenUp_;
    Ref<GameObject> house_; // the house it is walking to or waiting at
    double waitingSince_ = -1.0;
    double nextWander_ = 0.0;
    bool collected_ = false;
};

struct BuiltLevel;
struct LevelData;
class Scene;

// A bot on the built level, on an object of its own, steering the level's stick towards the
// level's houses and rivals; the caller gives it a Pilot to press buttons through and its draws.
BotPilot& addBotPilot(Scene& scene, const BuiltLevel& built, const LevelData& level);

// The seed of the bot's own draws in one match of a run.
inline std::uint64_t botSeed(std::uint64_t runSeed, int match) {
    return runSeed ^ 0x9e3779b97f4a7c15ull ^ static_cast<std::uint64_t>(match);
}

} // namespace throng
