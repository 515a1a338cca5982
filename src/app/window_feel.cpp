/*
 * Sends each match moment to both the sound board and the drawn marks, and restores volume and
 * mute from the store at construction.
 */
#include "app/window_feel.h"

#include <algorithm>
#include <chrono>

#include "platform/audio/sdl_audio.h"
#include "platform/store/store.h"
#include "rules/teams.h"

namespace throng {

namespace {

audio::AudioOut& outFor(std::unique_ptr<audio::SdlAudio>& device, audio::AudioOut& silent,
                        std::ostream& err) {
    device = std::make_unique<audio::SdlAudio>();
    if (device->ok()) return *device;
    err << "throng: no sound (" << device->problem() << "); playing silently\n";
    device.reset();
    return silent;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

// board_ is built from the output outFor picks, and outFor fills device_ and may return silent_,
// so both must stay declared before board_.
WindowFeel::WindowFeel(Store& store, std::ostream& err)
    : store_(store), board_(outFor(device_, silent_, err)) {
    board_.setVolume(std::clamp(readStored(store_, kVolume), 0, 100));
    board_.setMuted(readStored(store_, kMuted) != 0);
}

// Defined here because unique_ptr needs the complete SdlAudio to delete it, and the header only
// declares that class.
WindowFeel::~WindowFeel() = default;

void WindowFeel::moment(Moment what, const Vec3& at, int amount) {
    board_.moment(what, wallSeconds());
    marks_.moment(what, at, amount);
}

void WindowFeel::setVolume(int percent) {
    board_.setVolume(percent);
    // Stores what the board now reports, not the raw argument.
    writeStored(store_, kVolume, board_.volume());
}

void WindowFeel::setMuted(bool muted) {
    board_.setMuted(muted);
    writeStored(store_, kMuted, muted ? 1 : 0);
}

} // namespace throng
