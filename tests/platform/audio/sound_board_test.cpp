/*
 * Checks sound in two layers. A SoundBoard turns game moments, each stamped with a time in
 * seconds, into voices for an output, here a recorder that keeps the voices and the master gain.
 * The times decide which moments are dropped and how the pitch climbs, so the cases pass them in
 * by hand. The mixer cases work on real synthesized samples and look at the peaks of the mixed
 * blocks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/audio/recording_audio.h"
#include "platform/audio/sound_board.h"
#include "platform/audio/synth.h"

using namespace throng;
using namespace throng::audio;

namespace {

TEST(SoundBoard, EachMomentQueuesItsOwnSoundOnce) {
    struct Case {
        Moment moment;
        std::optional<Sound> sound;
    };
    // A moment without a sound is listed too, so that its silence is checked rather than left out.
    const Case cases[] = {
        {Moment::MemberWon, Sound::Pop},
        {Moment::MemberLost, Sound::Lost},
        {Moment::HouseCaptured, Sound::Chime},
        {Moment::HouseProduced, std::nullopt},
        {Moment::ClockTick, Sound::Tick},
        {Moment::Eliminated, Sound::Eliminated},
        {Moment::Won, Sound::Win},
        {Moment::Lost, Sound::Loss},
        {Moment::CrowdLow, Sound::Warning},
        {Moment::Click, Sound::Click},
    };
    for (const Case& c : cases) {
        // A new board for each moment, so no spacing or pitch series carries over from the one
        // before.
        RecordingAudio out;
        SoundBoard board(out);
        board.moment(c.moment, 10.0);
        ASSERT_EQ(out.played.size(), c.sound ? 1u : 0u) << int(c.moment);
        if (c.sound) {
            EXPECT_EQ(out.played[0].sound, *c.sound) << int(c.moment);
        }
    }
}

TEST(SoundBoard, PopsRiseOverASeriesAndAFloodIsCapped) {
    RecordingAudio out;
    SoundBoard board(out);
    // Members won one by one, 0.1 s apart: each heard, a semitone higher each, up to an octave.
    for (int i = 0; i < 20; ++i) board.moment(Moment::MemberWon, 1.0 + 0.1 * i);
    ASSERT_EQ(out.count(Sound::Pop), 20);
    // Not strictly rising: the twelfth step reaches the octave, and the pops after it stay at 2.0.
    for (int i = 1; i < 20; ++i) EXPECT_GE(out.played[i].pitch, out.played[i - 1].pitch) << i;
    EXPECT_FLOAT_EQ(out.played[1].pitch, std::pow(2.0f, 1.0f / 12.0f));
    EXPECT_FLOAT_EQ(out.played.back().pitch, 2.0f);
    // After a pause a new series starts low again.
    board.moment(Moment::MemberWon, 10.0);
    EXPECT_FLOAT_EQ(out.played.back().pitch, 1.0f);

    // A mass conversion: 600 members in one frame, then 600 more over the next second.
    out.played.clear();
    // All at the same time, so the first one blocks the rest until the gap has passed.
    for (int i = 0; i < 600; ++i) board.moment(Moment::MemberWon, 20.0);
    EXPECT_EQ(out.count(Sound::Pop), 1);
    for (int i = 0; i < 600; ++i) board.moment(Moment::MemberWon, 20.0 + i / 600.0);
    // One pop from the flood before, one for each full gap in the second, and one more because
    // int() rounds down.
    EXPECT_LE(out.count(Sound::Pop), 1 + int(1.0 / SoundBoard::kPopGap) + 1);
    for (const Voice& v : out.played) EXPECT_LE(v.pitch, 2.0f);
    // Losses and warnings are spaced the same way.
    for (int i = 0; i < 100; ++i) board.moment(Moment::MemberLost, 30.0);
    // These spread over 0.099 s and still give one warning, so its gap is longer than that.
    for (int i = 0; i < 100; ++i) board.moment(Moment::CrowdLow, 30.0 + i * 0.001);
    EXPECT_EQ(out.count(Sound::Lost), 1);
    EXPECT_EQ(out.count(Sound::Warning), 1);
}

TEST(SoundBoard, VolumeAndMuteSetTheMasterGain) {
    RecordingAudio out;
    SoundBoard board(out);
    // The gain is the square of the volume fraction: 0.8 gives 0.64 and 0.5 gives 0.25. Volumes
    // outside 0 to 100 are clamped first, so 150 gives 1.0.
    EXPECT_FLOAT_EQ(out.masterGain, 0.64f); // the default 80 %
    board.setVolume(150);
    EXPECT_EQ(board.volume(), 100);
    EXPECT_FLOAT_EQ(out.masterGain, 1.0f);
    board.setMuted(true);
    EXPECT_FLOAT_EQ(out.masterGain, 0.0f);
    board.setVolume(50); // the volume changes under the mute, and holds after it
    EXPECT_FLOAT_EQ(out.masterGain, 0.0f);
    board.setMuted(false);
    EXPECT_FLOAT_EQ(out.masterGain, 0.25f);
    board.setVolume(-3);
    EXPECT_EQ(board.volume(), 0);
}

TEST(Mixer, EverySoundIsMadeAndAMassOfThemNeverClips) {
    constexpr int kRate = 44100;
    for (std::size_t s = 0; s < kSoundCount; ++s) {
        const Samples samples = synthesize(Sound(s), kRate);
        // An assertion, because front() below needs a sample to read.
        ASSERT_GT(samples.size(), 100u) << s;
        float peak = 0.0f;
        for (float v : samples) peak = std::max(peak, std::abs(v));
        EXPECT_NEAR(peak, 0.8f, 1e-3f) << s;
        EXPECT_LT(std::abs(samples.front()), 0.05f) << s; // no click at the start
    }
    Mixer mixer(kRate);
    // More voices than the mixer holds, at slightly different pitches from 1.0 to 1.06. The
    // surplus must not raise the number playing above kVoices.
    for (int i = 0; i < 200; ++i)
        mixer.start({Sound(i % int(kSoundCount)), 1.0f, 1.0f + 0.01f * float(i % 7)});
    std::vector<float> out(2 * 512);
    float peak = 0.0f;
    for (int block = 0; block < 40; ++block) {
        mixer.mix(out.data(), 512, 2);
        for (float v : out) peak = std::max(peak, std::abs(v));
        // Checked in the first block only, since voices end as their samples run out.
        if (block == 0) {
            EXPECT_EQ(mixer.playing(), Mixer::kVoices);
        }
    }
    // Above the 0.8 peak of a single sound, so the voices really add up, yet the sum stays below
    // full scale.
    EXPECT_GT(peak, 0.8f);
    EXPECT_LT(peak, 1.0f);
    // Muted: silence.
    mixer.setMasterGain(0.0f);
    // Started after the gain went to zero, so the silence cannot come from having nothing to play.
    mixer.start({Sound::Chime, 1.0f, 1.0f});
    mixer.mix(out.data(), 512, 2);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
}

} // namespace
