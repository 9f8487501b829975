// The worker threads and their queue.
#include "util/WorkerPool.h"

// Runs posted jobs on threads that Post starts along with the first job. m_lock guards the job
// queue, the thread list and the stop flag, while jobs run outside it and may post again. Stop is
// final: it drops waiting jobs, and later posts are ignored.
WorkerPool::WorkerPool(int threadCount) : m_threadCount(threadCount) {}

WorkerPool::~WorkerPool()
{
    Stop();
}

void WorkerPool::Post(Job job)
{
    std::lock_guard guard(m_lock);
    if (m_stopped)
        return;
    if (m_threads.empty())
        for (int i = 0; i < m_threadCount; ++i)
            m_threads.emplace_back(&WorkerPool::Work, this);
    m_jobs.push_back(std::move(job));
    m_wake.notify_one();
}

void WorkerPool::Stop()
{
    // Declared outside the locked block, so dropped jobs are destroyed after the lock is released
    // and the threads are joined.
    std::deque<Job> dropped;
    std::vector<std::thread> threads;
    {
        std::lock_guard guard(m_lock);
        m_stopped = true;
        dropped.swap(m_jobs);
        threads.swap(m_threads);
    }
    m_wake.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

void WorkerPool::Work()
{
    for (;;)
    {
        Job job;
        {
            std::unique_lock guard(m_lock);
            m_wake.wait(guard, [this] { return m_stopped || !m_jobs.empty(); });
            // Tested before the queue, so stopping wins over waiting jobs.
            if (m_stopped)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
}
