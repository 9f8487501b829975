// The download task manager: its task table and queue under one lock, and
// the worker that downloads and checks one task after another.
#include "update/downloader/DownloadManager.h"

#include "platform/http/HttpError.h"
#include "resources/MD5Helper.h"
#include "update/Patcher.h"
#include "update/downloader/DownloadErrors.h"
#include "update/downloader/FileDownloader.h"
#include "util/ArgumentErrors.h"
#include "util/IOErrors.h"
#include "util/PathCombine.h"

#include <algorithm>
#include <exception>
#include <filesystem>

namespace Downloader
{

namespace
{

struct Failure
{
    DownloadTaskErrorCode code;
    // The DownloadNetStatus as a number for a network error, 0 for a file error.
    std::int32_t inner;
    std::string message;
};

// What a failed download gives its task. The main request's failure comes
// wrapped in an argument error, whose cause tells the kind.
Failure Classify(std::exception_ptr error)
{
    try
    {
        // Rethrowing lets the catch clauses sort the exception by type. They are tried in order,
        // so the general ones have to stay last.
        std::rethrow_exception(error);
    }
    catch (const DownloadNetworkError& e)
    {
        return {DownloadTaskErrorCode::NetworkError, static_cast<std::int32_t>(e.Status()), e.what()};
    }
    catch (const Http::HttpError& e)
    {
        return {DownloadTaskErrorCode::NetworkError, static_cast<std::int32_t>(NetStatusOf(e.Kind())),
                e.what()};
    }
    catch (const DownloadAccessError& e)
    {
        return {DownloadTaskErrorCode::IOError, 0, e.what()};
    }
    catch (const IOException& e)
    {
        return {DownloadTaskErrorCode::IOError, 0, e.what()};
    }
    catch (const std::filesystem::filesystem_error& e)
    {
        return {DownloadTaskErrorCode::IOError, 0, e.what()};
    }
    catch (const ArgumentException& e)
    {
        try
        {
            // Throws the nested cause if there is one, and that cause decides the codes while the
            // outer message is kept. A 404 wrapped by DownloadData thus becomes a NetworkError
            // with the ProtocolError status and a message that names the URL. Without a cause the
            // call returns and the unknown error below is used.
            std::rethrow_if_nested(e);
        }
        catch (...)
        {
            Failure cause = Classify(std::current_exception());
            cause.message = e.what();
            return cause;
        }
        return {DownloadTaskErrorCode::NetworkError,
                static_cast<std::int32_t>(DownloadNetStatus::UnknownError), e.what()};
    }
    catch (const std::exception& e)
    {
        return {DownloadTaskErrorCode::NetworkError,
                static_cast<std::int32_t>(DownloadNetStatus::UnknownError), e.what()};
    }
    catch (...)
    {
        return {DownloadTaskErrorCode::NetworkError,
                static_cast<std::int32_t>(DownloadNetStatus::UnknownError), "unknown error"};
    }
}

} // namespace

DownloadManager::DownloadManager(std::string rootDir) : m_rootDir(std::move(rootDir)) {}

DownloadManager::~DownloadManager()
{
    Dispose();
    std::thread worker;
    {
        std::lock_guard guard(m_lock);
        // The thread is moved out under the lock but joined after it is released, because the
        // worker needs m_lock to finish.
        worker = std::move(m_worker);
    }
    if (worker.joinable())
        worker.join();
}

DownloadTaskInfo DownloadManager::AddTask(const std::string& md5, const std::string& url)
{
    if (!MD5Helper::IsMd5Text(md5))
        throw ArgumentException("md5", "The MD5 must be 32 hexadecimal digits.");
    std::lock_guard guard(m_lock);
    // operator[] creates an empty entry for a new MD5, which is filled in below. Adding an MD5
    // that is already known changes nothing and returns the existing task with its first URL.
    std::shared_ptr<Task>& task = m_taskMap[md5];
    if (task == nullptr)
    {
        task = std::make_shared<Task>();
        task->info.md5 = md5;
        task->info.url = url;
        task->info.localPath = PathCombine(m_rootDir, md5);
    }
    return task->info;
}

bool DownloadManager::StartTask(const std::string& md5)
{
    std::lock_guard guard(m_lock);
    const auto found = m_taskMap.find(md5);
    if (found == m_taskMap.end() || !DownloadTaskStatusExtension::CanStart(found->second->info.status))
        return false;
    const std::shared_ptr<Task>& task = found->second;
    // A task is queued at most once, so it is not downloaded twice for one start.
    if (std::find(m_taskQueue.begin(), m_taskQueue.end(), task) == m_taskQueue.end())
        m_taskQueue.push_back(task);
    task->info.status = DownloadTaskStatus::Waiting;
    StartWorkerLocked();
    return true;
}

bool DownloadManager::PauseTask(const std::string& md5)
{
    std::lock_guard guard(m_lock);
    const auto found = m_taskMap.find(md5);
    if (found == m_taskMap.end() || !DownloadTaskStatusExtension::CanPause(found->second->info.status))
        return false;
    PauseLocked(found->second);
    StartWorkerLocked();
    return true;
}

bool DownloadManager::RemoveTask(const std::string& md5)
{
    std::lock_guard guard(m_lock);
    const auto found = m_taskMap.find(md5);
    if (found == m_taskMap.end())
        return false;
    // Pausing first cancels the download if this task is the running one. The worker holds its own
    // shared_ptr, so the task outlives its removal from the map.
    if (DownloadTaskStatusExtension::CanPause(found->second->info.status))
        PauseLocked(found->second);
    std::erase(m_taskQueue, found->second);
    m_taskMap.erase(found);
    return true;
}

bool DownloadManager::FindTask(const std::string& md5, DownloadTaskInfo& info) const
{
    std::lock_guard guard(m_lock);
    const auto found = m_taskMap.find(md5);
    if (found == m_taskMap.end())
    {
        info = {};
        return false;
    }
    info = found->second->info;
    return true;
}

bool DownloadManager::GetTaskErrorInfo(const std::string& md5, DownloadTaskErrorInfo& info) const
{
    std::lock_guard guard(m_lock);
    const auto found = m_taskMap.find(md5);
    // The status decides, not the error fields: starting a task again does not clear them, so they
    // may still describe an earlier failure.
    if (found == m_taskMap.end() || !DownloadTaskStatusExtension::HasError(found->second->info.status))
    {
        info = {};
        return false;
    }
    const Task& task = *found->second;
    info = {task.errorCode, task.innerErrorCode, task.errorMessage};
    return true;
}

std::vector<DownloadTaskInfo> DownloadManager::Tasks() const
{
    std::lock_guard guard(m_lock);
    std::vector<DownloadTaskInfo> tasks;
    tasks.reserve(m_taskMap.size());
    for (const auto& entry : m_taskMap)
        tasks.push_back(entry.second->info);
    return tasks;
}

void DownloadManager::Dispose()
{
    std::lock_guard guard(m_lock);
    // Cancels the running download but does not wait for it; the destructor does the waiting.
    // PauseLocked changes the queue and not the map, so this loop over the map stays valid.
    for (const auto& entry : m_taskMap)
        if (DownloadTaskStatusExtension::CanPause(entry.second->info.status))
            PauseLocked(entry.second);
    m_taskQueue.clear();
    m_taskMap.clear();
}

void DownloadManager::PauseLocked(const std::shared_ptr<Task>& task)
{
    task->info.status = DownloadTaskStatus::Paused;
    std::erase(m_taskQueue, task);
    // The flag is kept apart from the status because a paused task can be started again before the
    // worker has noticed the pause. The downloader is null until the download is about to begin,
    // and then the flag alone stops the worker.
    if (m_running.task == task)
    {
        m_running.cancelled = true;
        if (m_running.downloader != nullptr)
            m_running.downloader->Cancel();
    }
}

void DownloadManager::StartWorkerLocked()
{
    if (m_workerRunning || m_taskQueue.empty())
        return;
    // A worker that has ended has nothing left to do but return.
    if (m_worker.joinable())
        m_worker.join();
    // Set before the thread exists and under the lock, so a second call cannot start another
    // worker beside it.
    m_workerRunning = true;
    m_worker = std::thread(&DownloadManager::WorkProc, this);
}

void DownloadManager::WorkProc()
{
    while (WorkOnce())
    {
    }
}

bool DownloadManager::WorkOnce()
{
    std::shared_ptr<Task> task;
    std::string md5;
    std::string path;
    {
        std::lock_guard guard(m_lock);
        if (m_taskQueue.empty())
        {
            // In the same hold of the lock as the look at the queue, so that
            // a task queued from now on starts a new worker.
            m_workerRunning = false;
            return false;
        }
        task = m_taskQueue.front();
        m_taskQueue.pop_front();
        task->info.status = DownloadTaskStatus::Downloading;
        // Copied under the lock so that the worker can use them without holding it.
        md5 = task->info.md5;
        path = task->info.localPath;
        m_running = {task, nullptr, false};
    }
    try
    {
        // False means the task was cancelled: m_running is already cleared and no end event
        // follows. True covers success and an MD5 mismatch alike, and both raise the event.
        if (!DownloadTask(task, md5, path))
            return true;
    }
    catch (...)
    {
        // A task paused meanwhile keeps its status and ends silently.
        {
            // A cancelled download can also surface as an exception, so the flag is checked before
            // the exception is treated as a failure.
            std::lock_guard guard(m_lock);
            if (m_running.cancelled)
            {
                m_running = {};
                return true;
            }
        }
        const Failure failure = Classify(std::current_exception());
        Fail(task, failure.code, failure.inner, failure.message);
    }
    RaiseTaskEnd(task);
    return true;
}

bool DownloadManager::DownloadTask(const std::shared_ptr<Task>& task, const std::string& md5,
                                   const std::string& path)
{
    std::error_code error;
    // A file that is already there and not in progress is checked first. If its MD5 matches, the
    // task finishes without a request; if not, the file is removed and the download goes ahead.
    if (std::filesystem::exists(path, error) && !FileDownloader::IsFileInProgress(path))
    {
        std::int64_t size = 0;
        if (MD5Helper::SameMd5(PatcherSpace::Patcher::CalcFileMd5AndSize(path, size), md5))
        {
            std::lock_guard guard(m_lock);
            task->info.status = DownloadTaskStatus::Finished;
            task->info.totalSize = size;
            task->info.finishedSize = size;
            return true;
        }
        std::filesystem::remove(path);
    }

    FileDownloader downloader;
    downloader.SetTimeout(DownloadTimeout);
    downloader.ProgressChanged.Add(
        [this, &task](FileDownloader& sender, const DownloadEventArgs& e)
        {
            // The handler takes m_lock, so Download must be called without it. A task that can no
            // longer be paused has left the running state, and its download is cancelled from
            // here.
            std::lock_guard guard(m_lock);
            if (DownloadTaskStatusExtension::CanPause(task->info.status))
            {
                task->info.totalSize = e.totalFileSize;
                task->info.finishedSize = e.currentFileSize;
            }
            else
            {
                m_running.cancelled = true;
                sender.Cancel();
            }
        });
    {
        // A pause may have come before there was a downloader to cancel. Checking the flag and
        // publishing the pointer in one hold of the lock means a pause is either seen here or
        // finds the downloader.
        std::lock_guard guard(m_lock);
        if (m_running.cancelled)
        {
            m_running = {};
            return false;
        }
        m_running.downloader = &downloader;
    }
    // Withdraws the pointer on every way out, exceptions included. It is declared after the
    // downloader and so destroyed before it, which keeps PauseLocked from calling Cancel on a dead
    // object.
    struct Detach
    {
        DownloadManager& manager;
        ~Detach()
        {
            std::lock_guard guard(manager.m_lock);
            manager.m_running.downloader = nullptr;
        }
    } detach{*this};

    std::filesystem::create_directories(m_rootDir);
    std::int64_t totalSize = 0;
    std::int64_t downloadSize = 0;
    std::string ipAddress;
    downloader.Download(task->info.url, path, totalSize, downloadSize, ipAddress);
    {
        std::lock_guard guard(m_lock);
        // Download may return normally although the task was cancelled, so the flag is checked
        // again before the file is judged.
        if (m_running.cancelled)
        {
            m_running = {};
            return false;
        }
    }

    std::int64_t size = 0;
    if (MD5Helper::SameMd5(PatcherSpace::Patcher::CalcFileMd5AndSize(path, size), md5))
    {
        std::lock_guard guard(m_lock);
        task->info.status = DownloadTaskStatus::Finished;
        // The size measured on disk replaces the last progress figures, so both counts agree for a
        // finished task.
        task->info.totalSize = size;
        task->info.finishedSize = size;
        return true;
    }
    // The bad file is removed, so the next start does not find it again.
    std::filesystem::remove(path);
    Fail(task, DownloadTaskErrorCode::Md5Dismatch, 0, "The MD5 of the downloaded file does not match.");
    return true;
}

void DownloadManager::Fail(const std::shared_ptr<Task>& task, DownloadTaskErrorCode code, std::int32_t inner,
                           const std::string& message)
{
    std::lock_guard guard(m_lock);
    task->info.status = DownloadTaskStatus::Failed;
    task->errorCode = code;
    task->innerErrorCode = inner;
    task->errorMessage = message;
}

void DownloadManager::RaiseTaskEnd(const std::shared_ptr<Task>& task)
{
    TaskEndArgs args;
    {
        std::lock_guard guard(m_lock);
        // The event gets a copy of the task's state, and m_running is cleared before it is raised.
        // Raising it outside the lock lets a handler call back into the manager, for example to
        // start the task again.
        args.taskInfo = task->info;
        m_running = {};
    }
    TaskEndEvent.Raise(*this, args);
}

} // namespace Downloader
