#pragma once
// What the game tells the player's senses: moments of a match, each once, where it happened.
// The window turns them into sounds and marks on screen; headless runs drop them; tests record
// them (RecordingFeedback). Nothing here plays or draws, so game code never depends on either.
#include <cstdint>

#include "platform/core/math.h"

namespace throng {

enum class Moment : std::uint8_t {
    MemberWon,     // a member joined the player's crowd from a rival's
    MemberLost,    // one of the player's members was won over by a rival
    HouseCaptured, // the player took a house; amount: the members it gave at once
    HouseProduced, // a house made members; amount: how many
    ClockTick,     // one of the match's last seconds; amount: seconds left
    Eliminated,    // a rival's crowd is gone
    Won,           // the results: level passed
    Lost,          // the results: level failed
    CrowdLow,      // the player's crowd fell to the warning size
    Click,         // a button was pressed
    Count
};

class Feedback {
public:
    virtual ~Feedback() = default;
    virtual void moment(Moment what, const Vec3& at, int amount) = 0;
};

class NoFeedback : public Feedback {
public:
    void moment(Moment, const Vec3&, int) override {}
};

} // namespace throng
