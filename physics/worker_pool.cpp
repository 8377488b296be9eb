// The batched step's worker threads.
#include "internal/worker_pool.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sm::detail {

namespace {

/// Spins before a waiting thread gives up its core: a step hands out work every few
/// microseconds, far sooner than a sleeping thread wakes; a yield after that keeps
/// a loaded machine from starving the thread being waited for.
constexpr int kSpins = 2000;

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
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    n = 1;  // a WebAssembly build without threads has only the caller's
#endif
    if (n > kMostThreads) n = kMostThreads;
    if (n == size_) return;
    Stop();
    size_ = n;
    // A worker takes the epoch as it is now, not when it starts: a job published in
    // between is then one it has not seen.
    const unsigned seen = epoch_.load();
    for (int k = 1; k < n; ++k) threads_.emplace_back([this, seen, k] { Work(seen, k); });
}

void WorkerPool::Take(int self) {
    // The pieces done are told once, after the last: the count is a line every thread
    // writes, and the caller only waits for the total.
    int done = 0;
    for (int i = 0; i < size_; ++i) {
        Run& run = runs_[(self + i) % size_];
        for (;;) {
            const int k = run.next.fetch_add(1);
            if (k >= run.end) break;
            (*job_)(k);
            ++done;
        }
    }
    if (done > 0) done_.fetch_add(done, std::memory_order_release);
}

void WorkerPool::Work(unsigned seen, int self) {
    for (;;) {
        int spins = 0;
        while (epoch_.load(std::memory_order_acquire) == seen &&
               (spins < kSpins || awake_.load(std::memory_order_relaxed))) {
            Relax(spins);
        }
        if (epoch_.load(std::memory_order_acquire) == seen) {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return epoch_.load() != seen; });
        }
        seen = epoch_.load(std::memory_order_acquire);
        if (quit_) return;
        // Inside first, then open: the caller closes first, then waits until nobody
        // is inside, so a worker either sees the job closed or is waited for.
        inside_.fetch_add(1);
        if (open_.load()) Take(self);
        inside_.fetch_sub(1);
    }
}

void WorkerPool::For(int pieces, const std::function<void(int)>& piece) {
    if (size_ == 1 || pieces <= 1) {
        for (int k = 0; k < pieces; ++k) piece(k);
        return;
    }
    job_ = &piece;
    for (int t = 0; t < size_; ++t) {
        int begin, end;
        Share(pieces, t, size_, 1, begin, end);
        runs_[t].next.store(begin);
        runs_[t].end = end;
    }
    done_.store(0);
    open_.store(true);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        epoch_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    Take(0);
    int spins = 0;
    while (done_.load(std::memory_order_acquire) != pieces) Relax(spins);
    open_.store(false);
    while (inside_.load() != 0) Relax(spins);
    job_ = nullptr;
}

void WorkerPool::Share(int n, int p, int pieces, int align, int& begin, int& end) {
    const int runs = (n + align - 1) / align;
    begin = static_cast<int>(static_cast<long long>(runs) * p / pieces) * align;
    end = static_cast<int>(static_cast<long long>(runs) * (p + 1) / pieces) * align;
    if (begin > n) begin = n;
    if (end > n || p == pieces - 1) end = n;
}

}  // namespace sm::detail
