// FileJobPool: the small pool of worker threads that runs the scripts'
// background file jobs (zip extraction, file digests). Threads start with
// the first job; Shutdown, at quit, drops the jobs not yet started and joins
// the threads, after which new jobs are dropped. Jobs report to the main
// thread themselves.
#pragma once

#include "util/WorkerPool.h"

class FileJobPool
{
public:
    using Job = WorkerPool::Job;

    static constexpr int ThreadCount = 2;

    // Any thread: queues job; dropped after Shutdown.
    static void Post(Job job);
    // Drops the queued jobs, lets the running ones finish and joins the
    // threads. Idempotent.
    static void Shutdown();

private:
    static WorkerPool& Instance();
};
