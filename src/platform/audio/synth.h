#pragma once
// Every sound effect, synthesised from sine partials, noise and envelopes: mono samples in
// -1..1 at the given rate. Made once at start-up; nothing is read from disk.
#include <array>
#include <vector>

#include "platform/audio/sound.h"

namespace throng::audio {

using Samples = std::vector<float>;

Samples synthesize(Sound sound, int rate);
std::array<Samples, kSoundCount> synthesizeAll(int rate);

} // namespace throng::audio
