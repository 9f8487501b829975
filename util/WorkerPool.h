// WorkerPool: a fixed number of worker threads over one first-in-first-out
// queue of short jobs. The threads start with the first job; Stop drops the
// jobs not yet started, lets the running ones finish and joins the threads,
// after which new jobs are dropped. Any thread may post; Stop and the
// destructor never from one of the pool's own jobs.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool
{
public:
    using Job = std::function<void()>;

    explicit WorkerPool(int threadCount);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int ThreadCount() const { return m_threadCount; }

    // Queues job; dropped after Stop.
    void Post(Job job);
    // Idempotent.
    void Stop();

private:
    void Work();

    const int m_threadCount;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::vector<std::thread> m_threads;
    bool m_stopped = false;
};
