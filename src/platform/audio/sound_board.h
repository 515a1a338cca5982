#pragma once
// Which sound each moment of a match makes, how often, how loud: a pop per member won, its
// pitch rising a semitone a pop over a quick series (up to an octave), no more than one pop
// every kPopGap seconds however many members a contact wins at once; a soft note per member
// lost; one chime, tick, sting or click per event. The player's volume and mute apply to all.
#include <array>

#include "platform/audio/sound.h"
#include "platform/services/feedback.h"

namespace throng::audio {

class SoundBoard {
public:
    static constexpr double kPopGap = 0.035;   // seconds between two pops at the most
    static constexpr double kSeriesGap = 0.35; // pops closer than this are one series
    static constexpr double kLostGap = 0.08;   // between two notes for members lost
    static constexpr double kWarningGap = 1.0; // between two warnings
    static constexpr double kChimeGap = 0.15;  // between two chimes
    static constexpr int kSeriesSteps = 12;    // semitones the pitch climbs, at most
    static constexpr int kDefaultVolume = 80;  // percent

    explicit SoundBoard(AudioOut& out) : out_(&out) { apply(); }

    // `now`: seconds on any steady clock.
    void moment(Moment what, double now);

    void setVolume(int percent); // clamped to 0..100
    int volume() const { return volume_; }
    void setMuted(bool muted);
    bool muted() const { return muted_; }

private:
    void apply();
    bool spaced(Moment what, double now, double gap);

    AudioOut* out_;
    int volume_ = kDefaultVolume;
    bool muted_ = false;
    std::array<double, static_cast<std::size_t>(Moment::Count)> last_{};
    std::array<bool, static_cast<std::size_t>(Moment::Count)> heard_{};
    double lastPopMoment_ = -1e9;
    int series_ = 0;
};

} // namespace throng::audio
