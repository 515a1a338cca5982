#pragma once
// Mixes the playing sounds into the sound device's buffer. The game thread starts sounds
// through a fixed ring that it alone writes and the device thread alone reads, so neither ever
// waits for the other; the mix allocates nothing and never clips (a soft knee above 0.8).
#include <array>
#include <atomic>
#include <cstddef>

#include "platform/audio/synth.h"

namespace throng::audio {

class Mixer {
public:
    static constexpr std::size_t kVoices = 48; // playing at once; the oldest gives way
    static constexpr std::size_t kQueue = 256; // sounds started and not yet mixed

    explicit Mixer(int rate);
    int rate() const { return rate_; }

    // Game thread. False when the ring is full (the sound is dropped, the game goes on).
    bool start(const Voice& voice);
    void setMasterGain(float gain) { master_.store(gain, std::memory_order_relaxed); }
    float masterGain() const { return master_.load(std::memory_order_relaxed); }

    // Device thread: `frames` frames of `channels` interleaved floats.
    void mix(float* out, std::size_t frames, int channels);
    std::size_t playing() const { return playing_; }

private:
    struct Playing {
        const Samples* samples = nullptr;
        double position = 0.0;
        float step = 1.0f, gain = 0.0f;
        std::uint64_t started = 0;
    };
    int rate_;
    std::array<Samples, kSoundCount> sounds_;
    std::array<Voice, kQueue> queue_{};
    std::atomic<std::size_t> head_{0}, tail_{0}; // written by the game thread / the device thread
    std::atomic<float> master_{1.0f};
    std::array<Playing, kVoices> voices_{};
    std::size_t playing_ = 0;
    std::uint64_t started_ = 0;
};

// Mixer-side limiter: identity up to 0.8, then a soft knee that stays below 0.99.
float softClip(float x);

} // namespace throng::audio
