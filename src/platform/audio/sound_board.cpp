#include "platform/audio/sound_board.h"

#include <algorithm>
#include <cmath>

namespace throng::audio {

bool SoundBoard::spaced(Moment what, double now, double gap) {
    const auto i = static_cast<std::size_t>(what);
    if (heard_[i] && now - last_[i] < gap) return false;
    heard_[i] = true;
    last_[i] = now;
    return true;
}

void SoundBoard::moment(Moment what, double now) {
    switch (what) {
    case Moment::MemberWon: {
        // The series counts every member won, heard or not, so a flood still climbs.
        series_ = now - lastPopMoment_ < kSeriesGap ? series_ + 1 : 0;
        lastPopMoment_ = now;
        if (!spaced(what, now, kPopGap)) return;
        const int step = std::min(series_, kSeriesSteps);
        out_->play({Sound::Pop, 0.45f, std::pow(2.0f, float(step) / 12.0f)});
        return;
    }
    case Moment::MemberLost:
        if (spaced(what, now, kLostGap)) out_->play({Sound::Lost, 0.45f, 1.0f});
        return;
    case Moment::HouseCaptured: // houses taken together ring once
        if (spaced(what, now, kChimeGap)) out_->play({Sound::Chime, 0.5f, 1.0f});
        return;
    case Moment::ClockTick:
        out_->play({Sound::Tick, 0.6f, 1.0f});
        return;
    case Moment::Eliminated:
        out_->play({Sound::Eliminated, 0.55f, 1.0f});
        return;
    case Moment::Won:
        out_->play({Sound::Win, 0.6f, 1.0f});
        return;
    case Moment::Lost:
        out_->play({Sound::Loss, 0.6f, 1.0f});
        return;
    case Moment::CrowdLow:
        if (spaced(what, now, kWarningGap)) out_->play({Sound::Warning, 0.6f, 1.0f});
        return;
    case Moment::Click:
        out_->play({Sound::Click, 0.5f, 1.0f});
        return;
    case Moment::HouseProduced: // seen, not heard: houses produce all match long
    case Moment::Count:
        return;
    }
}

void SoundBoard::setVolume(int percent) {
    volume_ = std::clamp(percent, 0, 100);
    apply();
}

void SoundBoard::setMuted(bool muted) {
    muted_ = muted;
    apply();
}

void SoundBoard::apply() {
    // Loudness is heard roughly logarithmically: a square law gives an even-feeling slider.
    const float v = float(volume_) / 100.0f;
    out_->setMasterGain(muted_ ? 0.0f : v * v);
}

} // namespace throng::audio
