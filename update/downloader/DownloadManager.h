// DownloadManager: a queue of download tasks keyed by the MD5 of their file,
// worked off by one worker thread of its own. Each task's file is the root
// folder joined with its MD5 text; a downloaded file is kept only when its
// MD5 matches. The end of every task that finished or failed is announced by
// TaskEndEvent, raised on the worker thread; a paused, removed or disposed
// task ends without an event and keeps its partial file for a later start.
#pragma once

#include "update/downloader/DownloadEvent.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Downloader
{

class FileDownloader;

enum class DownloadTaskStatus
{
    Paused = 0,
    Waiting = 1,
    Downloading = 2,
    Finished = 3,
    Failed = 4,
};

struct DownloadTaskStatusExtension
{
    static bool CanPause(DownloadTaskStatus status)
    {
        return status == DownloadTaskStatus::Waiting || status == DownloadTaskStatus::Downloading;
    }
    static bool CanStart(DownloadTaskStatus status)
    {
        return status == DownloadTaskStatus::Paused || status == DownloadTaskStatus::Failed;
    }
    static bool HasError(DownloadTaskStatus status) { return status == DownloadTaskStatus::Failed; }
};

enum class DownloadTaskErrorCode
{
    Success = 0,
    NetworkError = 1,
    IOError = 2,
    Md5Dismatch = 3,
};

// A copy of a task's state.
struct DownloadTaskInfo
{
    std::string md5;
    std::string url;
    std::string localPath;
    DownloadTaskStatus status = DownloadTaskStatus::Paused;
    std::int64_t totalSize = 0;
    std::int64_t finishedSize = 0;
};

// A copy of a failed task's error.
struct DownloadTaskErrorInfo
{
    DownloadTaskErrorCode errorCode = DownloadTaskErrorCode::Success;
    // The network status (DownloadNetStatus) of a network error; else 0.
    std::int32_t innerErrorCode = 0;
    std::string errorMessage;
};

class DownloadManager
{
public:
    struct TaskEndArgs
    {
        DownloadTaskInfo taskInfo;
    };

    // The downloader's request time-out, in ms.
    static constexpr int DownloadTimeout = 15000;

    explicit DownloadManager(std::string rootDir);
    // Disposes and waits for the worker. Never from a TaskEndEvent handler.
    ~DownloadManager();
    DownloadManager(const DownloadManager&) = delete;
    DownloadManager& operator=(const DownloadManager&) = delete;

    // The task of md5 when known; else a new task, Paused, entered but not
    // queued. md5 must be 32 hexadecimal digits (it names the file):
    // ArgumentException otherwise.
    DownloadTaskInfo AddTask(const std::string& md5, const std::string& url);
    // Queues a Paused or Failed task and starts the worker when needed;
    // false for an unknown task or one that cannot start.
    bool StartTask(const std::string& md5);
    // A Waiting or Downloading task becomes Paused and leaves the queue; a
    // running download stops. False otherwise.
    bool PauseTask(const std::string& md5);
    // Pauses the task when it waits or runs, then forgets it; its files stay.
    // False for an unknown task.
    bool RemoveTask(const std::string& md5);
    bool FindTask(const std::string& md5, DownloadTaskInfo& info) const;
    // True only for a Failed task; otherwise info is zero.
    bool GetTaskErrorInfo(const std::string& md5, DownloadTaskErrorInfo& info) const;
    std::vector<DownloadTaskInfo> Tasks() const;
    // Every waiting or running task becomes Paused; the queue and the map
    // are emptied and the running download stops.
    void Dispose();

    DownloadEvent<DownloadManager&, const TaskEndArgs&> TaskEndEvent;

private:
    struct Task
    {
        DownloadTaskInfo info;
        DownloadTaskErrorCode errorCode = DownloadTaskErrorCode::Success;
        std::int32_t innerErrorCode = 0;
        std::string errorMessage;
    };

    // The task the worker downloads now, under m_lock.
    struct Running
    {
        std::shared_ptr<Task> task;
        FileDownloader* downloader = nullptr;
        bool cancelled = false;
    };

    // The worker thread: WorkOnce until the queue is empty.
    void WorkProc();
    // Works off the first queued task; false, and the worker counts as
    // ended, when none is queued.
    bool WorkOnce();
    // The download of one task; false when it was cancelled.
    bool DownloadTask(const std::shared_ptr<Task>& task, const std::string& md5, const std::string& path);
    void Fail(const std::shared_ptr<Task>& task, DownloadTaskErrorCode code, std::int32_t inner,
              const std::string& message);
    void RaiseTaskEnd(const std::shared_ptr<Task>& task);
    // Under m_lock: Paused, out of the queue, its download stopped.
    void PauseLocked(const std::shared_ptr<Task>& task);
    // Under m_lock.
    void StartWorkerLocked();

    const std::string m_rootDir;
    mutable std::mutex m_lock;
    std::map<std::string, std::shared_ptr<Task>> m_taskMap;
    std::deque<std::shared_ptr<Task>> m_taskQueue;
    std::thread m_worker;
    bool m_workerRunning = false;
    Running m_running;
};

} // namespace Downloader
