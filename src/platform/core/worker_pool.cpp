#include "platform/core/worker_pool.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace throng {

namespace {

// How long a thread spins for the next job before it sleeps: a headless match's frames follow
// one another within a few hundred microseconds, and waking a sleeping thread costs tens of
// microseconds on a busy machine; an idle game spins only this long after its last job.
constexpr auto kSpin = std::chrono::microseconds(1000);
// A worker woken this soon after it fell asleep spins this long next time: on a busy machine a
// large frame's stretches of work for the main thread alone can outlast kSpin, and a worker
// woken late leaves the next job to the others for tens or hundreds of microseconds. A longer
// sleep (frames far apart, an idle game) brings it back to kSpin.
constexpr auto kSpinLong = std::chrono::microseconds(4000);
// Spins between looks at the clock.
constexpr int kSpinsPerLook = 64;
// A cancelled job's next block: past any job's last.
constexpr std::size_t kNoMore = std::numeric_limits<std::size_t>::max() / 2;

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Spins until done() holds or `spin` has passed since `start`; true if it holds.
template <class Done>
bool spinUntil(Done done, std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now(),
               std::chrono::steady_clock::duration spin = kSpin) {
    for (;;) {
        for (int i = 0; i < kSpinsPerLook; ++i) {
            if (done()) return true;
            relax();
        }
        if (std::chrono::steady_clock::now() - start >= spin) return done();
    }
}

} // namespace

WorkerPool::WorkerPool(int workers)
    : slots_(std::make_unique<Slot[]>(static_cast<std::size_t>(std::max(workers, 1)))) {
    for (int w = 1; w < std::max(workers, 1); ++w) threads_.emplace_back([this, w] { loop(w); });
}

WorkerPool::~WorkerPool() {
    stopping_.store(true, std::memory_order_seq_cst);
    generation_.fetch_add(1, std::memory_order_seq_cst);
    for (int w = 1; w < size(); ++w) {
        slots_[static_cast<std::size_t>(w)].wake.fetch_add(1, std::memory_order_seq_cst);
        slots_[static_cast<std::size_t>(w)].wake.notify_one();
    }
    for (std::thread& t : threads_) t.join();
}

int WorkerPool::defaultWorkers(int cap) {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, std::max(cap, 1));
}

void WorkerPool::run(std::size_t n, PoolJob job) {
    const std::size_t pieces = std::min<std::size_t>(static_cast<std::size_t>(size()), n);
    if (pieces <= 1) {
        if (n > 0) job(0, 0, n);
        return;
    }
    share({job, n, 0, pieces, true}, static_cast<int>(pieces));
}

void WorkerPool::runBlocks(std::size_t n, std::size_t block, PoolJob job) {
    block = std::max<std::size_t>(block, 1);
    const std::size_t blocks = n / block + (n % block != 0 ? 1 : 0);
    if (size() == 1 || blocks <= 1) {
        for (std::size_t b = 0; b < blocks; ++b) job(0, b * block, std::min(n, (b + 1) * block));
        return;
    }
    share({job, n, block, blocks, false},
          static_cast<int>(std::min<std::size_t>(blocks, static_cast<std::size_t>(size()))));
}

// Takes blocks of the open job until none are left. The caller holds the job open meanwhile.
void WorkerPool::work(int worker) noexcept {
    const Job& job = *job_;
    for (std::size_t b = next_.fetch_add(1, std::memory_order_relaxed); b < job.blocks;
         b = next_.fetch_add(1, std::memory_order_relaxed)) {
        try {
            if (job.pieces) {
                const std::size_t per = job.n / job.blocks, extra = job.n % job.blocks;
                const std::size_t begin = b * per + std::min(b, extra);
                job.call(static_cast<int>(b), begin, begin + per + (b < extra ? 1 : 0));
            } else {
                job.call(worker, b * job.block, std::min(job.n, (b + 1) * job.block));
            }
        } catch (...) {
            if (!failed_.exchange(true, std::memory_order_acq_rel)) error_ = std::current_exception();
            next_.store(kNoMore, std::memory_order_relaxed);
            return;
        }
    }
}

void WorkerPool::share(const Job& job, int width) {
    // Open the job to the first `width` threads: the workers read job_ only while they hold it
    // open (holds_ above 0 with open_ above their number), and the caller changes it only once
    // it is closed and no one holds it.
    job_ = &job;
    next_.store(0, std::memory_order_relaxed);
    open_.store(width, std::memory_order_seq_cst);
    generation_.store(generation_.load(std::memory_order_relaxed) + 1, std::memory_order_seq_cst);
    for (int w = 1; w < width; ++w) {
        Slot& slot = slots_[static_cast<std::size_t>(w)];
        if (slot.asleep.load(std::memory_order_seq_cst)) {
            slot.wake.fetch_add(1, std::memory_order_seq_cst);
            slot.wake.notify_one();
        }
    }

    work(0);

    // Close it, then wait for the workers still in it: once none holds it, every block taken
    // is done (a worker holds the job while it runs a block).
    open_.store(0, std::memory_order_seq_cst);
    auto released = [this] { return holds_.load(std::memory_order_seq_cst) == 0; };
    if (!spinUntil(released)) {
        callerWaits_.store(true, std::memory_order_seq_cst);
        for (int held = holds_.load(std::memory_order_seq_cst); held != 0;
             held = holds_.load(std::memory_order_seq_cst))
            holds_.wait(held, std::memory_order_seq_cst);
        callerWaits_.store(false, std::memory_order_relaxed);
    }
    job_ = nullptr;
    if (failed_.load(std::memory_order_acquire)) {
        std::exception_ptr error = std::move(error_);
        error_ = nullptr;
        failed_.store(false, std::memory_order_relaxed);
        std::rethrow_exception(error);
    }
}

void WorkerPool::loop(int worker) {
    Slot& slot = slots_[static_cast<std::size_t>(worker)];
    std::uint32_t seen = 0;
    // Jobs too small to want this thread do not keep it spinning: it sleeps kSpin after the
    // last job it took part in, and only a job that wants it wakes it.
    auto idleSince = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration spin = kSpin;
    for (;;) {
        auto moved = [&] { return generation_.load(std::memory_order_acquire) != seen; };
        if (!spinUntil(moved, idleSince, spin)) {
            // Say so before the last look, so that a job opened after that look sees the
            // sleeper and wakes it.
            const auto slept = std::chrono::steady_clock::now();
            const std::uint32_t token = slot.wake.load(std::memory_order_seq_cst);
            slot.asleep.store(true, std::memory_order_seq_cst);
            if (generation_.load(std::memory_order_seq_cst) == seen)
                slot.wake.wait(token, std::memory_order_seq_cst);
            slot.asleep.store(false, std::memory_order_relaxed);
            spin = std::chrono::steady_clock::now() - slept < kSpinLong ? kSpinLong : kSpin;
        }
        if (stopping_.load(std::memory_order_acquire)) return;
        const std::uint32_t now = generation_.load(std::memory_order_acquire);
        if (now == seen) continue; // woken for a job already over
        seen = now;

        // A job too small for this thread is left alone. Otherwise hold it, then look whether it
        // is still open: if the caller closed it first, it saw no hold and may already be on
        // the next, so job_ is not touched.
        if (worker >= open_.load(std::memory_order_seq_cst)) continue;
        holds_.fetch_add(1, std::memory_order_seq_cst);
        if (worker < open_.load(std::memory_order_seq_cst)) work(worker);
        if (holds_.fetch_sub(1, std::memory_order_seq_cst) == 1 &&
            callerWaits_.load(std::memory_order_seq_cst))
            holds_.notify_one();
        idleSince = std::chrono::steady_clock::now();
    }
}

} // namespace throng
