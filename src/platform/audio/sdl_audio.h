#pragma once
// The sound device, through SDL's audio callback: the callback runs the mixer on SDL's audio
// thread. Without a device (none present, or SDL_AUDIODRIVER names none that works) the game
// plays silently after one warning.
#include <memory>
#include <string>

#include "platform/audio/mixer.h"

namespace throng::audio {

class SdlAudio : public AudioOut {
public:
    SdlAudio(); // opens the default device; check ok()
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool ok() const { return device_ != 0; }
    const std::string& problem() const { return problem_; } // why there is no sound

    void play(const Voice& voice) override;
    void setMasterGain(float gain) override;

private:
    static void callback(void* self, unsigned char* stream, int bytes);
    std::unique_ptr<Mixer> mixer_;
    unsigned device_ = 0;
    int channels_ = 2;
    std::string problem_;
};

} // namespace throng::audio
