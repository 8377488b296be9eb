#pragma once
// A small pool of worker threads for the batched step. Work is handed out as a
// number of pieces; each piece is the same whoever runs it, so results never depend
// on the threads. The calling thread always works too, so a pool of size 1 starts
// no thread at all.
//
// On a loaded machine a worker may not get a core for a while: a job never waits
// for a worker that has not joined it. Pieces are taken one at a time, and the
// caller returns once every piece is done and no worker is still inside the job.
//
// Each thread first takes the pieces of its own share of the job (thread t of T
// the t-th run of pieces), then what is left of the others': from job to job a
// thread mostly works on the same items, which stay in its caches.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sm::detail {

class WorkerPool {
public:
    WorkerPool() = default;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    ~WorkerPool();

    /// Threads that may run a job, the calling one included (at least 1).
    int Size() const { return size_; }
    /// Starts or stops workers so that jobs run on n threads.
    void Resize(int n);
    /// Runs piece(k) for every k in [0, pieces) and returns when all are done.
    void For(int pieces, const std::function<void(int piece)>& piece);
    /// While kept awake, waiting workers spin instead of going to sleep after a
    /// while: between the jobs of one step the calling thread's own work may take
    /// longer than a sleeping thread takes to wake. Workers sleep again once let go.
    void KeepAwake(bool awake) { awake_.store(awake, std::memory_order_relaxed); }

    /// [begin, end) of piece p when n items are cut into `pieces` runs, each a
    /// multiple of `align` long but the last.
    static void Share(int n, int p, int pieces, int align, int& begin, int& end);

private:
    void Work(unsigned seen, int self);
    void Take(int self);
    void Stop();

    /// One thread's run of a job's pieces: the next to take, and the end.
    struct alignas(64) Run {
        std::atomic<int> next{0};
        int end = 0;
    };
    static constexpr int kMostThreads = 64;

    int size_ = 1;
    std::vector<std::thread> threads_;
    // The job: published by bumping the epoch, open while pieces may be taken. What
    // waiting workers spin on (the epoch) and what the threads of a job count on
    // (done, inside) lie on lines of their own, so that neither disturbs the other.
    const std::function<void(int)>* job_ = nullptr;
    Run runs_[kMostThreads];
    alignas(64) std::atomic<unsigned> epoch_{0};
    std::atomic<bool> open_{false};
    std::atomic<bool> quit_{false};
    std::atomic<bool> awake_{false};
    alignas(64) std::atomic<int> done_{0};
    std::atomic<int> inside_{0};
    alignas(64) std::mutex mutex_;
    std::condition_variable wake_;
};

/// Items of one piece of work handed to a thread: enough to outweigh handing it
/// out, few enough that a pass has pieces for every thread.
constexpr int kPieceItems = 512;

/// Pieces ForPieces and ForRanges cut n items into.
inline int PiecesOf(const WorkerPool& pool, int n) {
    return pool.Size() == 1 ? 1 : std::max(1, (n + kPieceItems - 1) / kPieceItems);
}

/// body(piece, begin, end) over [0, n) in PiecesOf(pool, n) pieces, each a multiple
/// of align long but the last.
template <class Body>
void ForPieces(WorkerPool& pool, int n, int align, Body body) {
    const int pieces = PiecesOf(pool, n);
    pool.For(pieces, [&](int k) {
        int begin, end;
        WorkerPool::Share(n, k, pieces, align, begin, end);
        body(k, begin, end);
    });
}

/// body(begin, end) over [0, n), in pieces that are multiples of align long.
template <class Body>
void ForRanges(WorkerPool& pool, int n, int align, Body body) {
    ForPieces(pool, n, align, [&](int, int begin, int end) { body(begin, end); });
}

}  // namespace sm::detail
