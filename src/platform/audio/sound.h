#pragma once
// The game's sound effects, all made by our own code when the game starts (synth.h).
#include <cstddef>
#include <cstdint>

namespace throng::audio {

enum class Sound : std::uint8_t {
    Pop,        // a member won: short and bright, its pitch rising over a quick series
    Lost,       // a member lost: a soft low note
    Chime,      // a house captured
    Tick,       // one of the last seconds
    Eliminated, // a rival gone: a falling sting
    Win,        // level passed: a rising major arpeggio
    Loss,       // level failed: a slow falling minor pair
    Click,      // a button
    Warning,    // the crowd is getting small
    Count
};
inline constexpr std::size_t kSoundCount = static_cast<std::size_t>(Sound::Count);

// One sound to start: how loud (0..1 before the master volume) and at what pitch (1: as made).
struct Voice {
    Sound sound = Sound::Click;
    float gain = 1.0f;
    float pitch = 1.0f;
};

// Where started sounds go: the mixer behind the sound device, or a recorder in tests.
class AudioOut {
public:
    virtual ~AudioOut() = default;
    virtual void play(const Voice& voice) = 0;
    // 0..1; 0 is silent (muted).
    virtual void setMasterGain(float gain) = 0;
};

} // namespace throng::audio
