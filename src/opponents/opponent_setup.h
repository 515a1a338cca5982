#pragma once
#include <string>

#include "platform/core/math.h"

namespace throng {

// What a level says about one rival leader: the opponent builder's input.
struct OpponentSetup {
    std::string name; // leader object name, e.g. "Ai_RED"
    std::string tag;  // team tag, e.g. "RedTeam"
    Color32 color;
    Vec3 position{0.0f};
    int layer = 9;             // physics layer of the team's members
    int slots = 320;           // formation slots: more than any crowd a match reaches
    float slotSpacing = 1.2f;  // distance between neighbouring slots
    float leaderSpeed = 38.0f; // running speeds the leader gives itself and its members
    float memberSpeed = 35.0f;
};

} // namespace throng
