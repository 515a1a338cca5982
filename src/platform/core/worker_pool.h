#pragma once
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace throng {

// A few threads that share one job at a time: the job's range is cut into one contiguous
// piece per worker, the calling thread takes the first piece, and the call returns when every
// piece is done. Which thread ran a piece never matters to a caller that writes only what its
// own piece owns and merges per-worker results in worker order.
class WorkerPool {
public:
    // Workers in all, the calling thread included (at least 1: no threads are started).
    explicit WorkerPool(int workers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int size() const { return static_cast<int>(threads_.size()) + 1; }

    // job(worker, begin, end) over [0, n) in size() pieces (fewer when n is small).
    void run(std::size_t n, const std::function<void(int, std::size_t, std::size_t)>& job);
    // job(worker, begin, end) over [0, n) in blocks of `block`, each thread taking the next
    // block as it finishes one, so a slow or descheduled thread holds the others up by one
    // block at most. Which worker ran a block is up to the machine: callers keep nothing that
    // depends on it but sums.
    void runBlocks(std::size_t n, std::size_t block,
                   const std::function<void(int, std::size_t, std::size_t)>& job);

    // The machine's cores, at most `cap`.
    static int defaultWorkers(int cap = 8);

private:
    void loop(int worker);
    void piece(int worker);

    std::vector<std::thread> threads_;
    std::mutex lock_;
    std::condition_variable wake_, done_;
    const std::function<void(int, std::size_t, std::size_t)>* job_ = nullptr;
    std::size_t n_ = 0;
    int pieces_ = 0;
    std::size_t generation_ = 0;
    int pending_ = 0;
    bool stopping_ = false;
};

} // namespace throng
