// The worker pool of the background file jobs.
#include "resources/FileJobPool.h"

FileJobPool& FileJobPool::Instance()
{
    static FileJobPool pool;
    return pool;
}

FileJobPool::~FileJobPool()
{
    Stop();
}

void FileJobPool::Post(Job job)
{
    FileJobPool& pool = Instance();
    std::lock_guard guard(pool.m_lock);
    if (pool.m_stopped)
        return;
    if (pool.m_threads.empty())
        for (int i = 0; i < ThreadCount; ++i)
            pool.m_threads.emplace_back(&FileJobPool::Work, &pool);
    pool.m_jobs.push_back(std::move(job));
    pool.m_wake.notify_one();
}

void FileJobPool::Shutdown()
{
    Instance().Stop();
}

void FileJobPool::Stop()
{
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

void FileJobPool::Work()
{
    for (;;)
    {
        Job job;
        {
            std::unique_lock guard(m_lock);
            m_wake.wait(guard, [this] { return m_stopped || !m_jobs.empty(); });
            if (m_stopped)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
}
