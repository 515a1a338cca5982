#pragma once
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/ref.h"
#include <cstdint>

namespace throng {

class Pilot;
class VirtualJoystick;

// Plays the stick in headless runs: every few seconds it picks a new heading (or rests) from
// the game's random source, and turns back towards the centre near the map's edge. Drawn
// from the seeded source only, so a seed replays the same walk.
class BotPilot : public Component {
public:
    Ref<Pilot> pilot; // presses go through it: start at once, collect at the results
    // The bot's own draws, seeded from the run's seed. They stay apart from the game's random
    // source, so a recording of the bot's input replays the same match without the bot.
    Random choices;
    Ref<VirtualJoystick> stick;
    Ref<Transform> leader;
    Vec3 mapMin{-50, 0, -50}, mapMax{50, 0, 50};
    float decideEvery = 2.0f; // seconds between decisions
    float edgeMargin = 8.0f;  // how near the edge it turns home

    void start() override;
    void update() override;

private:
    Sequence drive();
    bool collected_ = false;
};

// The seed of the bot's own draws in one match of a run.
inline std::uint64_t botSeed(std::uint64_t runSeed, int match) {
    return runSeed ^ 0x9e3779b97f4a7c15ull ^ static_cast<std::uint64_t>(match);
}

} // namespace throng
