#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

namespace throng {

// A borrowed view of a job(worker, begin, end) callable: two words, no allocation. The
// callable must outlive the view (a lambda passed straight to run does).
class PoolJob {
public:
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, PoolJob> &&
             std::is_invocable_v<F&, int, std::size_t, std::size_t>) PoolJob(F&& f)
    noexcept // NOLINT: converts from any such callable, as std::function would
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* o, int worker, std::size_t begin, std::size_t end) {
              (*static_cast<std::remove_reference_t<F>*>(o))(worker, begin, end);
          }) {}

    void operator()(int worker, std::size_t begin, std::size_t end) const {
        call_(object_, worker, begin, end);
    }

private:
    void* object_;
    void (*call_)(void*, int, std::size_t, std::size_t);
};

// A few threads that share one job at a time. The calling thread takes part and the call
// returns when all of the job is done. Between jobs the workers spin briefly, so that the
// next job of the same frame starts at once, then sleep, so that an idle game burns no cores
// (a worker whose sleep was cut short spins longer the next time).
// Pieces are taken by whichever thread is free first, so a descheduled worker holds up only
// what it already took. A job that throws stops the pieces not yet begun, and the first error
// is thrown again from run once every thread has let go of the job.
// Not re-entrant: a job must not call run on its own pool, and one thread calls run at a time.
class WorkerPool {
public:
    // Workers in all, the calling thread included (at least 1: no threads are started).
    explicit WorkerPool(int workers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int size() const { return static_cast<int>(threads_.size()) + 1; }

    // job(piece, begin, end) over [0, n) cut into size() contiguous pieces in order (fewer
    // when n is small), piece k given as `worker` k; each piece runs once, on some thread, so
    // a caller may keep per-piece results and merge them in piece order.
    void run(std::size_t n, PoolJob job);
    // job(worker, begin, end) over [0, n) in blocks of `block`, each thread taking the next
    // block as it finishes one, so a slow or descheduled thread holds the others up by one
    // block at most. `worker` (below size()) names the thread: no two of its blocks run at
    // once, but which thread ran a block is up to the machine, so callers keep nothing that
    // depends on it but sums.
    void runBlocks(std::size_t n, std::size_t block, PoolJob job);

    // The machine's cores, at most `cap`.
    static int defaultWorkers(int cap = 8);

private:
    struct Job {
        PoolJob call;
        std::size_t n, block, blocks;
        bool pieces; // run: `worker` is the piece, cut evenly; runBlocks: the thread, cut by `block`
    };

    void share(const Job& job, int width);
    void work(int worker) noexcept;
    void loop(int worker);

    // A worker's own wake-up, so that a job wakes only the sleepers it wants.
    struct alignas(64) Slot {
        std::atomic<std::uint32_t> wake{0}; // bumped to wake the worker
        std::atomic<bool> asleep{false};
    };

    std::unique_ptr<Slot[]> slots_; // by worker; the caller's (0) is unused
    std::vector<std::thread> threads_;
    const Job* job_ = nullptr; // set while a job is open, read only by a thread that holds it
    // Written once a job, read by the spinning workers.
    alignas(64) std::atomic<std::uint32_t> generation_{0}; // bumped for each job and to stop
    std::atomic<int> open_{0}; // threads the open job wants (the caller first), 0 once closed
    std::atomic<bool> stopping_{false};
    // Taken by every thread for each block.
    alignas(64) std::atomic<std::size_t> next_{0};
    // Touched once a job by each worker.
    alignas(64) std::atomic<int> holds_{0}; // workers looking at the open job
    std::atomic<bool> callerWaits_{false};  // the caller asleep on holds_
    std::atomic<bool> failed_{false};       // a block threw: error_ is set, no more are begun
    std::exception_ptr error_;
};

} // namespace throng
