// The worker pool's own cost: one job shared out and joined, on next to no work, so what is
// measured is the fork/join a frame pays each time it shares a pass (items_per_second: jobs
// a second). BM_PoolRoundTrip runs jobs back to back, as a frame's passes follow one another;
// BM_PoolRoundTripAfterGap leaves the workers idle long enough to fall asleep between jobs,
// as between a windowed game's frames.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstddef>

#include "platform/core/worker_pool.h"

using namespace throng;

namespace {

void BM_PoolRoundTrip(benchmark::State& state) {
    WorkerPool pool(static_cast<int>(state.range(0)));
    const bool blocks = state.range(1) != 0;
    std::atomic<std::size_t> sum{0};
    for (auto _ : state) {
        auto job = [&](int, std::size_t begin, std::size_t end) {
            sum.fetch_add(end - begin, std::memory_order_relaxed);
        };
        if (blocks)
            pool.runBlocks(64, 4, job); // 16 small blocks taken by whoever is free
        else
            pool.run(static_cast<std::size_t>(pool.size()), job); // one piece each
    }
    benchmark::DoNotOptimize(sum.load());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_PoolRoundTrip)->ArgNames({"threads", "blocks"})->ArgsProduct({{2, 4, 8}, {0, 1}})->UseRealTime();

void BM_PoolRoundTripAfterGap(benchmark::State& state) {
    WorkerPool pool(static_cast<int>(state.range(0)));
    std::atomic<std::size_t> sum{0};
    for (auto _ : state) {
        state.PauseTiming();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
        while (std::chrono::steady_clock::now() < until) {
        }
        state.ResumeTiming();
        pool.run(static_cast<std::size_t>(pool.size()), [&](int, std::size_t begin, std::size_t end) {
            sum.fetch_add(end - begin, std::memory_order_relaxed);
        });
    }
    benchmark::DoNotOptimize(sum.load());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_PoolRoundTripAfterGap)->ArgName("threads")->Arg(4)->Arg(8)->Iterations(300)->UseRealTime();

} // namespace
