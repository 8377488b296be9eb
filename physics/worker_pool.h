#pragma once
// A small pool of worker threads for the batched step. The calling thread always
// takes part 0 of a job and the workers parts 1 .. size - 1, so a pool of size 1
// starts no thread at all. Inside a job the parts meet at Barrier(); work handed to
// part p is the same whatever the timing, so results never depend on the thread
// that ran them.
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

    /// Threads that run a job, the calling one included (at least 1).
    int Size() const { return size_; }
    /// Starts or stops workers so that jobs run on n threads.
    void Resize(int n);
    /// Runs job(part) for every part 0 .. Size() - 1 and returns when all are done;
    /// part 0 runs on the calling thread.
    void Run(const std::function<void(int part)>& job);
    /// Waits until every part of the running job has reached this call.
    void Barrier();

    /// [begin, end) of part p when n items are shared by the parts in runs of `align`
    /// (the last part takes the rest).
    static void Share(int n, int part, int parts, int align, int& begin, int& end);

private:
    void Work(int part, unsigned seen);
    void Stop();

    int size_ = 1;
    std::vector<std::thread> threads_;
    const std::function<void(int)>* job_ = nullptr;
    // A job is published by bumping the epoch; parts spin a while before sleeping.
    std::atomic<unsigned> epoch_{0};
    std::atomic<int> pending_{0};
    std::atomic<bool> quit_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    // Barrier: arrivals count up to size_, the last one bumps the round.
    std::atomic<int> arrived_{0};
    std::atomic<unsigned> round_{0};
};

}  // namespace sm::detail
