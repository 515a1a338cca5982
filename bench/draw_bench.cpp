// What the window does each frame besides drawing: gathering what to draw from the real arena
// crowded to 4 000 members (beside the game step of the same frames), and mixing 32 sounds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/window_look.h"
#include "arena_match.h"
#include "platform/audio/mixer.h"
#include "platform/render/scene_view.h"

using namespace throng;

namespace {

// Takes a copy, so the caller's samples keep their order. There must be at least one sample; 600
// of them give index 570.
double p95(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * 95 / 100)];
}

// Each iteration reads the clock three times, splitting the frame into game step and gathering.
// Only the gathering is handed to the benchmark as its time; the step's times are reported as a
// counter for comparison.
void BM_GatherWhatToDraw(benchmark::State& state) {
    bench::ArenaMatch match(static_cast<int>(state.range(0)), 5);
    const render::Look look = gameLook();
    render::SceneView view;
    // Two seconds of play before measuring, with a gather after every tick as in the measured
    // loop.
    for (int f = 0; f < 120; ++f) {
        match.scene.tick(bench::kFrame);
        view.gather(match.scene, look);
    }
    std::vector<double> gather, step;
    std::size_t figures = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        match.scene.tick(bench::kFrame);
        const auto t1 = std::chrono::steady_clock::now();
        figures = view.gather(match.scene, look).figureCount();
        const auto t2 = std::chrono::steady_clock::now();
        step.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        gather.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        // The library expects manual time in seconds, while the two sample lists hold
        // milliseconds.
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    std::vector<double> sorted = gather;
    std::sort(sorted.begin(), sorted.end());
    state.counters["gather_median_ms"] = sorted[sorted.size() / 2];
    state.counters["gather_p95_ms"] = p95(gather);
    std::sort(step.begin(), step.end());
    state.counters["step_median_ms"] = step[step.size() / 2];
    state.counters["members"] = static_cast<double>(match.members());
    state.counters["figures"] = static_cast<double>(figures);
}
BENCHMARK(BM_GatherWhatToDraw)->Arg(4000)->Iterations(600)->UseManualTime()->Unit(benchmark::kMillisecond);

// One frame's worth of sound (1/60 s at 44.1 kHz, stereo) with 32 sounds playing at once.
void BM_MixThirtyTwoSounds(benchmark::State& state) {
    constexpr int kRate = 44100;
    // 44100 / 60 gives 735 frames, so the stereo buffer holds 1470 floats.
    constexpr std::size_t kFrames = kRate / 60;
    audio::Mixer mixer(kRate);
    std::vector<float> out(kFrames * 2);
    int started = 0;
    // Starts sounds until 32 are playing, mixing a single frame after each start before the count
    // is read again. Even starts use Loss and odd ones Win, and the last value cycles from 1.00 to
    // 1.08 over nine starts.
    auto topUp = [&] {
        while (mixer.playing() < 32) {
            // The longest sounds, so that 32 stay playing through the measurement.
            mixer.start({started % 2 ? audio::Sound::Win : audio::Sound::Loss, 0.3f,
                         1.0f + 0.01f * float(started % 9)});
            ++started;
            mixer.mix(out.data(), 1, 2);
        }
    };
    std::size_t playing = 0;
    for (auto _ : state) {
        // Replacing sounds that have ended is kept off the clock, so only the full mix below is
        // timed.
        state.PauseTiming();
        topUp();
        state.ResumeTiming();
        mixer.mix(out.data(), kFrames, 2);
        benchmark::DoNotOptimize(out.data());
        // Keeps the highest count seen after a mix, not an average.
        playing = std::max(playing, mixer.playing());
    }
    state.counters["playing"] = static_cast<double>(playing);
}
BENCHMARK(BM_MixThirtyTwoSounds)->Unit(benchmark::kMicrosecond);

} // namespace
