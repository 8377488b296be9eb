// The batched step's worker threads.
#include "worker_pool.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sm::detail {

namespace {

/// Spins before a waiting thread gives up its core: a step hands out work every few
/// microseconds, far sooner than a sleeping thread wakes; a yield keeps a loaded
/// machine from starving the thread being waited for.
constexpr int kSpins = 4000;

inline void Relax(int& spins) {
    if (++spins < kSpins) {
#if defined(__SSE2__)
        _mm_pause();
#endif
    } else {
        std::this_thread::yield();
    }
}

}  // namespace

WorkerPool::~WorkerPool() {
    Stop();
}

void WorkerPool::Stop() {
    if (threads_.empty()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        epoch_.fetch_add(1);
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    quit_ = false;
}

void WorkerPool::Resize(int n) {
    if (n < 1) n = 1;
    if (n == size_) return;
    Stop();
    size_ = n;
    // A worker takes the epoch as it is now, not when it starts: a job published in
    // between is then one it has not seen.
    const unsigned seen = epoch_.load();
    for (int part = 1; part < n; ++part) {
        threads_.emplace_back([this, part, seen] { Work(part, seen); });
    }
}

void WorkerPool::Work(int part, unsigned seen) {
    for (;;) {
        int spins = 0;
        while (epoch_.load(std::memory_order_acquire) == seen && spins < kSpins) Relax(spins);
        if (epoch_.load(std::memory_order_acquire) == seen) {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return epoch_.load() != seen; });
        }
        seen = epoch_.load(std::memory_order_acquire);
        if (quit_) return;
        (*job_)(part);
        pending_.fetch_sub(1, std::memory_order_acq_rel);
    }
}

void WorkerPool::Run(const std::function<void(int)>& job) {
    if (size_ == 1) {
        job(0);
        return;
    }
    job_ = &job;
    pending_.store(size_ - 1, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        epoch_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    job(0);
    int spins = 0;
    while (pending_.load(std::memory_order_acquire) != 0) Relax(spins);
    job_ = nullptr;
}

void WorkerPool::Barrier() {
    if (size_ == 1) return;
    const unsigned round = round_.load(std::memory_order_acquire);
    if (arrived_.fetch_add(1, std::memory_order_acq_rel) == size_ - 1) {
        arrived_.store(0, std::memory_order_relaxed);
        round_.fetch_add(1, std::memory_order_release);
        return;
    }
    int spins = 0;
    while (round_.load(std::memory_order_acquire) == round) Relax(spins);
}

void WorkerPool::Share(int n, int part, int parts, int align, int& begin, int& end) {
    const int runs = (n + align - 1) / align;
    begin = static_cast<int>(static_cast<long long>(runs) * part / parts) * align;
    end = static_cast<int>(static_cast<long long>(runs) * (part + 1) / parts) * align;
    if (begin > n) begin = n;
    if (end > n || part == parts - 1) end = n;
}

}  // namespace sm::detail
