#pragma once
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace throng {

class VirtualJoystick;

// Plays the stick in headless runs: every few seconds it picks a new heading (or rests) from
// the game's random source, and turns back towards the centre near the map's edge. Drawn
// from the seeded source only, so a seed replays the same walk.
class BotPilot : public Component {
public:
    Ref<VirtualJoystick> stick;
    Ref<Transform> leader;
    Vec3 mapMin{-50, 0, -50}, mapMax{50, 0, 50};
    float decideEvery = 2.0f; // seconds between decisions
    float edgeMargin = 8.0f;  // how near the edge it turns home

    void start() override;

private:
    Sequence drive();
};

} // namespace throng
