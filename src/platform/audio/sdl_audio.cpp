#include "platform/audio/sdl_audio.h"

#include <SDL.h>

namespace throng::audio {

SdlAudio::SdlAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        problem_ = SDL_GetError();
        return;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512; // about 12 ms: a pop is heard in the frame it was won
    want.callback = &SdlAudio::callback;
    want.userdata = this;
    // The mixer is made for the rate the device takes; SDL converts anything else.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
        problem_ = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    channels_ = have.channels;
    mixer_ = std::make_unique<Mixer>(have.freq);
    SDL_PauseAudioDevice(device_, 0);
}

SdlAudio::~SdlAudio() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::callback(void* self, unsigned char* stream, int bytes) {
    auto& audio = *static_cast<SdlAudio*>(self);
    const auto frames = static_cast<std::size_t>(bytes) / (sizeof(float) * std::size_t(audio.channels_));
    audio.mixer_->mix(reinterpret_cast<float*>(stream), frames, audio.channels_);
}

void SdlAudio::play(const Voice& voice) {
    if (mixer_) mixer_->start(voice);
}

void SdlAudio::setMasterGain(float gain) {
    if (mixer_) mixer_->setMasterGain(gain);
}

} // namespace throng::audio
