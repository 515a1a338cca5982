/*
 * Passes sounds from the game thread to the device thread and mixes them into one signal copied to
 * all channels. start fills a ring slot and publishes it; mix first drains the ring into voices,
 * then adds the voices up, applies the master gain and limits the result.
 */
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace throng::audio {

float softClip(float x) {
    const float a = std::abs(x);
    if (a <= 0.8f) return x;
    // The curve meets the straight part at 0.8 with the same slope, so there is no audible corner.
    // An input of 1.0 comes out at about 0.95, and larger ones approach 0.99.
    const float knee = 0.8f + 0.19f * std::tanh((a - 0.8f) / 0.19f);
    return x < 0.0f ? -knee : knee;
}

Mixer::Mixer(int rate) : rate_(rate), sounds_(synthesizeAll(rate)) {}

bool Mixer::start(const Voice& voice) {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    const std::size_t next = (head + 1) % kQueue;
    // One slot always stays empty, since equal indices mean an empty ring; at most 255 sounds can
    // wait.
    if (next == tail_.load(std::memory_order_acquire)) return false;
    queue_[head] = voice;
    // Release makes the voice written above visible to the device thread before the new index is.
    head_.store(next, std::memory_order_release);
    return true;
}

void Mixer::mix(float* out, std::size_t frames, int channels) {
    // Newly started sounds take a free voice, else the oldest one's.
    for (std::size_t tail = tail_.load(std::memory_order_relaxed);
         tail != head_.load(std::memory_order_acquire); tail = (tail + 1) % kQueue) {
        const Voice& v = queue_[tail];
        Playing* slot = nullptr;
        for (Playing& p : voices_)
            if (!p.samples) {
                slot = &p;
                break;
            }
        if (!slot)
            slot = &*std::min_element(voices_.begin(), voices_.end(), [](const Playing& a, const Playing& b) {
                return a.started < b.started;
            });
        const Samples& samples = sounds_[static_cast<std::size_t>(v.sound)];
        *slot =
            Playing{samples.empty() ? nullptr : &samples, 0.0, std::max(0.05f, v.pitch), v.gain, ++started_};
        // The slot is given back only after its voice has been copied, as the game thread may
        // overwrite it from here on.
        tail_.store((tail + 1) % kQueue, std::memory_order_release);
    }

    std::fill(out, out + frames * static_cast<std::size_t>(channels), 0.0f);
    playing_ = 0;
    for (Playing& p : voices_) {
        if (!p.samples) continue;
        const Samples& s = *p.samples;
        const std::size_t last = s.size() - 1;
        for (std::size_t f = 0; f < frames; ++f) {
            const auto i = static_cast<std::size_t>(p.position);
            // Interpolation reads s[i + 1], so a voice ends on reaching the last sample. An empty
            // sound never gets here, having been stored as a null pointer, so size minus one
            // cannot wrap.
            if (i >= last) {
                p.samples = nullptr;
                break;
            }
            const float t = static_cast<float>(p.position - double(i));
            // Position 2.25 gives three quarters of sample 2 plus one quarter of sample 3. Only
            // the first channel gathers the sum.
            out[f * static_cast<std::size_t>(channels)] += p.gain * (s[i] + (s[i + 1] - s[i]) * t);
            p.position += p.step;
        }
        if (p.samples) ++playing_;
    }
    const float master = master_.load(std::memory_order_relaxed);
    for (std::size_t f = 0; f < frames; ++f) {
        float* frame = out + f * static_cast<std::size_t>(channels);
        const float v = softClip(frame[0] * master);
        for (int c = 0; c < channels; ++c) frame[c] = v;
    }
}

} // namespace throng::audio
