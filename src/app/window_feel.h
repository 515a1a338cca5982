#pragma once
// The window's ear and eye for the match's moments: each one goes to the sound board (and on
// to the sound device) and to the marks drawn over the view. Volume and mute live in the
// profile; a pause menu's settings use setVolume and setMuted.
#include <memory>
#include <ostream>

#include "platform/audio/sound_board.h"
#include "platform/render/feedback_marks.h"
#include "platform/services/feedback.h"

namespace throng {

class Store;
namespace audio {
class SdlAudio;
}

class WindowFeel : public Feedback {
public:
    // Opens the sound device; without one, says so once on `err` and plays silently.
    WindowFeel(Store& store, std::ostream& err);
    ~WindowFeel() override;

    void moment(Moment what, const Vec3& at, int amount) override;

    int volume() const { return board_.volume(); }
    void setVolume(int percent); // stored in the profile
    bool muted() const { return board_.muted(); }
    void setMuted(bool muted); // stored in the profile
    void toggleMute() { setMuted(!muted()); }

    render::FeedbackMarks& marks() { return marks_; }

private:
    struct Silent : audio::AudioOut {
        void play(const audio::Voice&) override {}
        void setMasterGain(float) override {}
    };
    Store& store_;
    std::unique_ptr<audio::SdlAudio> device_;
    Silent silent_;
    audio::SoundBoard board_;
    render::FeedbackMarks marks_;
};

} // namespace throng
