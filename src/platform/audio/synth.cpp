/*
 * Builds each effect as arithmetic on a sample buffer: synthesize picks the table of notes for a
 * sound, and render adds them up, lays an optional burst of noise over the start and scales the
 * result. synthesizeAll runs this for each Sound below Count. No state is kept between calls, so
 * the same sound and rate give the same samples.
 */
#include "platform/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace throng::audio {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

struct Note {
    float start, length; // seconds
    float hz, endHz;     // a glide from hz to endHz
    // Counts only against the other notes and the noise of the same sound, because render scales
    // the sum afterwards.
    float gain;
    float decay;    // per second, exponential
    float overtone; // share of the second partial
};

// Overlapping notes add up. A note that runs past `seconds` is cut there without its fade, so the
// length must cover the last one: the Chime's ends at 0.08 + 0.8 = 0.88 of 0.9 s.
Samples render(const std::vector<Note>& notes, float seconds, int rate, float noise = 0.0f) {
    Samples out(static_cast<std::size_t>(seconds * float(rate)), 0.0f);
    for (const Note& n : notes) {
        float phase = 0.0f;
        const auto first = static_cast<std::size_t>(n.start * float(rate));
        const auto count = static_cast<std::size_t>(n.length * float(rate));
        for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
            const float t = float(i) / float(rate);
            const float share = t / n.length;
            const float hz = n.hz + (n.endHz - n.hz) * share;
            // Summed sample by sample because the pitch moves: the sine of kTwoPi * hz * t with a
            // changing hz would glide twice as far, taking the Pop from 880 to 1760 Hz instead of
            // 1320.
            phase += kTwoPi * hz / float(rate);
            const float attack = std::min(1.0f, t / 0.004f);              // no click at the start
            const float release = std::min(1.0f, (n.length - t) / 0.01f); // nor at the end
            const float env = attack * release * std::exp(-n.decay * t);
            out[first + i] += n.gain * env * (std::sin(phase) + n.overtone * std::sin(2.0f * phase));
        }
    }
    if (noise > 0.0f) {
        // The seed of a xorshift generator; it must not be zero, since the shifts would then give
        // zero forever.
        std::uint32_t x = 0x9e3779b9u;
        for (std::size_t i = 0; i < out.size(); ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            const float t = float(i) / float(rate);
            // The low 16 bits map to -1 up to just under 1, and the decay leaves about 1 percent
            // after 0.05 s.
            out[i] += noise * (float(x & 0xffff) / 32768.0f - 1.0f) * std::min(1.0f, t / 0.004f) *
                      std::exp(-t * 90.0f);
        }
    }
    // Every effect peaks at the same level, so the mixer's gains mean the same for all.
    float peak = 0.0f;
    for (float s : out) peak = std::max(peak, std::abs(s));
    if (peak > 0.0f)
        for (float& s : out) s *= 0.8f / peak;
    return out;
}

} // namespace

Samples synthesize(Sound sound, int rate) {
    switch (sound) {
    case Sound::Pop:
        return render({{0.0f, 0.09f, 880.0f, 1320.0f, 1.0f, 30.0f, 0.3f}}, 0.1f, rate, 0.15f);
    case Sound::Lost:
        return render({{0.0f, 0.22f, 330.0f, 260.0f, 0.6f, 12.0f, 0.1f}}, 0.24f, rate);
    case Sound::Chime:
        return render({{0.0f, 0.7f, 1046.5f, 1046.5f, 0.7f, 4.0f, 0.25f},
                       {0.08f, 0.8f, 1568.0f, 1568.0f, 0.6f, 3.5f, 0.2f}},
                      0.9f, rate);
    case Sound::Tick:
        return render({{0.0f, 0.05f, 1800.0f, 1700.0f, 0.8f, 60.0f, 0.0f}}, 0.06f, rate, 0.3f);
    case Sound::Eliminated:
        return render(
            {{0.0f, 0.5f, 660.0f, 220.0f, 0.8f, 3.0f, 0.4f}, {0.0f, 0.5f, 990.0f, 330.0f, 0.3f, 4.0f, 0.0f}},
            0.55f, rate);
    case Sound::Win:
        // Each note starts 0.12 s after the one before and lasts longer than that, so neighbours
        // ring together.
        return render({{0.0f, 0.25f, 523.3f, 523.3f, 0.7f, 4.0f, 0.2f},
                       {0.12f, 0.25f, 659.3f, 659.3f, 0.7f, 4.0f, 0.2f},
                       {0.24f, 0.3f, 784.0f, 784.0f, 0.7f, 4.0f, 0.2f},
                       {0.36f, 0.8f, 1046.5f, 1046.5f, 0.8f, 2.5f, 0.2f}},
                      1.2f, rate);
    case Sound::Loss:
        return render(
            {{0.0f, 0.5f, 392.0f, 392.0f, 0.7f, 2.5f, 0.2f}, {0.4f, 0.9f, 311.1f, 293.7f, 0.7f, 2.0f, 0.2f}},
            1.35f, rate);
    case Sound::Click:
        return render({{0.0f, 0.025f, 2400.0f, 1800.0f, 0.6f, 120.0f, 0.0f}}, 0.03f, rate, 0.2f);
    case Sound::Warning:
        return render({{0.0f, 0.16f, 440.0f, 440.0f, 0.6f, 2.0f, 0.6f},
                       {0.2f, 0.16f, 440.0f, 440.0f, 0.6f, 2.0f, 0.6f}},
                      0.4f, rate);
    case Sound::Count:
        break;
    }
    return {};
}

std::array<Samples, kSoundCount> synthesizeAll(int rate) {
    std::array<Samples, kSoundCount> all;
    // The index is the Sound's own value; a Sound without a case in synthesize would get an empty
    // buffer.
    for (std::size_t i = 0; i < kSoundCount; ++i) all[i] = synthesize(static_cast<Sound>(i), rate);
    return all;
}

} // namespace throng::audio
