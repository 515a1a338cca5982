// The worker pool: every item of a job is done once before run returns, however small the job
// and however quickly the next follows; a job that throws hands its error to the caller and
// leaves the pool fit for the next; a pool whose workers sleep shuts down at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/core/worker_pool.h"

using namespace throng;

namespace {

TEST(WorkerPool, ManySmallJobsInARowEachCoverTheirRangeOnce) {
    // Sizes round the pool's width (0, 1, fewer items than threads, a few more), back to back.
    WorkerPool pool(4);
    std::vector<std::atomic<int>> hits(9);
    for (int round = 0; round < 2000; ++round) {
        const auto n = static_cast<std::size_t>(round % 10);
        for (std::size_t i = 0; i < n; ++i) hits[i].store(0, std::memory_order_relaxed);
        if (round % 2 == 0)
            pool.run(n, [&](int piece, std::size_t begin, std::size_t end) {
                ASSERT_LT(piece, pool.size());
                for (std::size_t i = begin; i < end; ++i) hits[i].fetch_add(1, std::memory_order_relaxed);
            });
        else
            pool.runBlocks(n, 2, [&](int worker, std::size_t begin, std::size_t end) {
                ASSERT_LT(worker, pool.size());
                ASSERT_LE(end - begin, 2u);
                for (std::size_t i = begin; i < end; ++i) hits[i].fetch_add(1, std::memory_order_relaxed);
            });
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(hits[i].load(), 1) << "round " << round << " item " << i;
    }
}

TEST(WorkerPool, NoThreadRunsTwoBlocksAtOnce) {
    // Callers keep scratch per worker: a worker's blocks must follow one another.
    WorkerPool pool(4);
    std::vector<std::atomic<int>> busy(4);
    std::atomic<int> overlaps{0};
    for (int round = 0; round < 200; ++round)
        pool.runBlocks(64, 1, [&](int worker, std::size_t, std::size_t) {
            if (busy[static_cast<std::size_t>(worker)].fetch_add(1) != 0) ++overlaps;
            std::this_thread::yield();
            busy[static_cast<std::size_t>(worker)].fetch_sub(1);
        });
    EXPECT_EQ(overlaps.load(), 0);
}

TEST(WorkerPool, AThrowingJobReachesTheCallerAndThePoolGoesOn) {
    WorkerPool pool(4);
    for (const std::size_t thrower : {std::size_t{0}, std::size_t{3}}) { // the caller's piece, a worker's
        for (int blocks = 0; blocks < 2; ++blocks) {
            std::atomic<int> done{0};
            auto job = [&](int, std::size_t begin, std::size_t end) {
                for (std::size_t i = begin; i < end; ++i) {
                    if (i == thrower) throw std::runtime_error("piece failed");
                    ++done;
                }
            };
            try {
                if (blocks)
                    pool.runBlocks(400, 1, job);
                else
                    pool.run(4, job);
                ADD_FAILURE() << "no error from the job";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "piece failed");
            }
            EXPECT_LT(done.load(), blocks ? 400 : 4);
        }
    }
    std::atomic<std::size_t> sum{0};
    pool.runBlocks(1000, 7, [&](int, std::size_t begin, std::size_t end) { sum += end - begin; });
    EXPECT_EQ(sum.load(), 1000u);
}

TEST(WorkerPool, SleepingWorkersWakeForTheNextJobAndShutDown) {
    for (const int workers : {1, 2, 8}) {
        WorkerPool pool(workers);
        EXPECT_EQ(pool.size(), workers);
        // Idle long past the workers' spin, so that they are asleep when the job comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::atomic<std::size_t> sum{0};
        pool.run(100, [&](int, std::size_t begin, std::size_t end) { sum += end - begin; });
        EXPECT_EQ(sum.load(), 100u);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    WorkerPool never(3); // destroyed before its workers ever had a job
}

} // namespace
