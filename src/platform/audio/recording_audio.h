#pragma once
// An in-memory stand-in for the sound device, behind the same interface: what was started.
#include <vector>

#include "platform/audio/sound.h"

namespace throng::audio {

class RecordingAudio : public AudioOut {
public:
    void play(const Voice& voice) override { played.push_back(voice); }
    void setMasterGain(float gain) override { masterGain = gain; }
    int count(Sound s) const {
        int n = 0;
        for (const Voice& v : played) n += v.sound == s;
        return n;
    }
    std::vector<Voice> played;
    float masterGain = 1.0f;
};

} // namespace throng::audio
