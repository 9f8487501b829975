// The worker pool of the background file jobs.
#include "resources/FileJobPool.h"

WorkerPool& FileJobPool::Instance()
{
    static WorkerPool pool(ThreadCount);
    return pool;
}

void FileJobPool::Post(Job job)
{
    Instance().Post(std::move(job));
}

void FileJobPool::Shutdown()
{
    Instance().Stop();
}
