#include "platform/core/worker_pool.h"

#include <algorithm>
#include <atomic>

namespace throng {

WorkerPool::WorkerPool(int workers) {
    for (int w = 1; w < std::max(workers, 1); ++w) threads_.emplace_back([this, w] { loop(w); });
}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

int WorkerPool::defaultWorkers(int cap) {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, std::max(cap, 1));
}

void WorkerPool::piece(int worker) {
    if (worker >= pieces_) return;
    const std::size_t per = n_ / static_cast<std::size_t>(pieces_),
                      extra = n_ % static_cast<std::size_t>(pieces_);
    const auto w = static_cast<std::size_t>(worker);
    const std::size_t begin = w * per + std::min(w, extra);
    const std::size_t end = begin + per + (w < extra ? 1 : 0);
    (*job_)(worker, begin, end);
}

void WorkerPool::run(std::size_t n, const std::function<void(int, std::size_t, std::size_t)>& job) {
    const int pieces = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(size()), n));
    if (pieces <= 1) {
        if (n > 0) job(0, 0, n);
        return;
    }
    {
        const std::lock_guard<std::mutex> hold(lock_);
        job_ = &job;
        n_ = n;
        pieces_ = pieces;
        pending_ = pieces - 1;
        ++generation_;
    }
    wake_.notify_all();
    piece(0);
    std::unique_lock<std::mutex> hold(lock_);
    done_.wait(hold, [this] { return pending_ == 0; });
    job_ = nullptr;
}

void WorkerPool::runBlocks(std::size_t n, std::size_t block,
                           const std::function<void(int, std::size_t, std::size_t)>& job) {
    block = std::max<std::size_t>(block, 1);
    const std::size_t blocks = (n + block - 1) / block;
    std::atomic<std::size_t> next{0};
    run(std::min<std::size_t>(static_cast<std::size_t>(size()), blocks),
        [&](int worker, std::size_t, std::size_t) {
            for (std::size_t b = next.fetch_add(1, std::memory_order_relaxed); b < blocks;
                 b = next.fetch_add(1, std::memory_order_relaxed))
                job(worker, b * block, std::min(n, (b + 1) * block));
        });
}

void WorkerPool::loop(int worker) {
    std::size_t seen = 0;
    for (;;) {
        std::unique_lock<std::mutex> hold(lock_);
        wake_.wait(hold, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) return;
        seen = generation_;
        const bool mine = worker < pieces_;
        hold.unlock();
        if (!mine) continue;
        piece(worker);
        hold.lock();
        if (--pending_ == 0) done_.notify_one();
    }
}

} // namespace throng
