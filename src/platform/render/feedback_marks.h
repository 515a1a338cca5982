#pragma once
// What the window shows for the match's moments, over the 3D view: a floating "+N" over a house
// that produced or was taken and over the crowd as it wins members (gains close in time and
// place add up into one), a red pulse at the screen's edge when the crowd runs low, confetti
// when the level is passed and a grey veil when it is failed.
#include <vector>

#include "platform/core/math.h"
#include "platform/services/feedback.h"

namespace throng::render {

struct FloatingGain {
    Vec3 at;
    int amount = 0;
    float age = 0.0f; // seconds shown
    bool crowd = false;
};

class FeedbackMarks {
public:
    static constexpr float kGainSeconds = 1.3f;
    static constexpr float kMergeSeconds = 0.6f; // a gain this young takes the next one in
    static constexpr float kPulseSeconds = 0.7f;

    void moment(Moment what, const Vec3& at, int amount);
    void advance(float dt);
    void clear(); // a new level

    const std::vector<FloatingGain>& gains() const { return gains_; }
    float edgePulse() const { return pulse_; }      // 1 just warned, fading to 0
    float confettiAge() const { return confetti_; } // < 0: none
    bool greyedOut() const { return grey_; }

private:
    void add(const Vec3& at, int amount, bool crowd);
    std::vector<FloatingGain> gains_;
    float pulse_ = 0.0f, confetti_ = -1.0f;
    bool grey_ = false;
};

} // namespace throng::render
