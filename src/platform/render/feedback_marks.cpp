/*
 * Keeps the timers and flags behind the marks: moment() sets them off, advance() ages them and
 * drops the gains that have run out, and clear() resets them all. The grey veil has no timer, so
 * it stays until clear().
 */
#include "platform/render/feedback_marks.h"

#include <algorithm>

namespace throng::render {

void FeedbackMarks::add(const Vec3& at, int amount, bool crowd) {
    if (amount <= 0) return;
    for (FloatingGain& g : gains_) {
        const Vec3 d = g.at - at;
        // The dot product is a squared distance, so a house gain joins one less than 1 unit away.
        const bool near = crowd ? g.crowd : (!g.crowd && glm::dot(d, d) < 1.0f);
        if (near && g.age < kMergeSeconds) {
            g.amount += amount;
            // Starting the age over lets a steady stream keep adding to one number.
            g.age = 0.0f;
            if (crowd) g.at = at; // over the crowd, where it is now
            return;
        }
    }
    gains_.push_back({at, amount, 0.0f, crowd});
}

void FeedbackMarks::moment(Moment what, const Vec3& at, int amount) {
    switch (what) {
    case Moment::MemberWon:
        add(at, amount, true);
        break;
    case Moment::HouseCaptured:
    case Moment::HouseProduced:
        add(at, amount, false);
        break;
    case Moment::CrowdLow:
        pulse_ = 1.0f;
        break;
    case Moment::Won:
        confetti_ = 0.0f;
        break;
    case Moment::Lost:
        grey_ = true;
        break;
    default:
        break;
    }
}

void FeedbackMarks::advance(float dt) {
    for (FloatingGain& g : gains_) g.age += dt;
    std::erase_if(gains_, [](const FloatingGain& g) { return g.age >= kGainSeconds; });
    pulse_ = std::max(0.0f, pulse_ - dt / kPulseSeconds);
    if (confetti_ >= 0.0f) confetti_ += dt;
}

void FeedbackMarks::clear() {
    gains_.clear();
    pulse_ = 0.0f;
    confetti_ = -1.0f;
    grey_ = false;
}

} // namespace throng::render
