// The scripts' background downloads and their pool.
#include "update/FileDownloaderForLua.h"

#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaException.h"
#include "platform/http/HttpTransfer.h"
#include "resources/FileJobCallback.h"
#include "util/WorkerPool.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <mutex>

namespace
{

// The pool of the download jobs. At exit it cancels the running downloads,
// so that joining its threads waits one block at most, and hands nothing to
// the main thread any more.
class DownloadJobPool
{
public:
    // The HTTP library first, so that at exit the pool's threads end (and
    // their TLS state is freed) before the library's own clean-up runs.
    DownloadJobPool() { Http::HttpTransfer::InitLibrary(); }

    ~DownloadJobPool()
    {
        {
            std::lock_guard guard(m_lock);
            m_stopping = true;
            for (FileDownloaderForLua* job : m_running)
                job->Cancel();
        }
        m_pool.Stop();
    }

    void Post(WorkerPool::Job job) { m_pool.Post(std::move(job)); }

    // False once the pool is stopping: the job is not to run.
    bool Enter(FileDownloaderForLua* job)
    {
        std::lock_guard guard(m_lock);
        if (m_stopping)
            return false;
        m_running.push_back(job);
        return true;
    }

    // False once the pool is stopping: the end is not to be reported.
    bool Leave(FileDownloaderForLua* job)
    {
        std::lock_guard guard(m_lock);
        std::erase(m_running, job);
        return !m_stopping;
    }

private:
    std::mutex m_lock;
    std::vector<FileDownloaderForLua*> m_running;
    bool m_stopping = false;
    WorkerPool m_pool{FileDownloaderForLua::PoolThreadCount};
};

DownloadJobPool& JobPool()
{
    static DownloadJobPool pool;
    return pool;
}

int HeldAt32Bits(std::int64_t value)
{
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The error text a script receives: the error's kind and message.
std::string ErrorText(std::exception_ptr error)
{
    try
    {
        std::rethrow_exception(error);
    }
    catch (const std::exception& e)
    {
        return ExceptionFullText(e);
    }
    catch (...)
    {
        return "unknown error";
    }
}

} // namespace

std::shared_ptr<FileDownloaderForLua>
FileDownloaderForLua::Start(const std::string& url, const std::string& destPath,
                            const std::shared_ptr<LuaRegistryRef>& onFinish)
{
    return StartEx({url}, destPath, onFinish);
}

std::shared_ptr<FileDownloaderForLua>
FileDownloaderForLua::StartEx(std::vector<std::string> urls, const std::string& destPath,
                              const std::shared_ptr<LuaRegistryRef>& onFinish)
{
    auto job = std::make_shared<FileDownloaderForLua>();
    job->m_urls = std::move(urls);
    job->m_destPath = destPath;
    job->m_downloader.SetTimeout(DownloadTimeout);
    FileDownloaderForLua* self = job.get();
    job->m_downloader.ProgressChanged.Add(
        [self](Downloader::FileDownloader& sender, const Downloader::DownloadEventArgs& e)
        {
            self->m_finishedSize.store(e.currentFileSize);
            self->m_totalSize.store(e.totalFileSize);
            // A cancel that came while the downloader was starting.
            if (self->m_canceled.load())
                sender.Cancel();
        });
    job->m_luaOnFinishCallback = FileJobCallback::Own(onFinish);
    JobPool().Post([job] { job->AsyncRunner(); });
    return job;
}

std::shared_ptr<FileDownloaderForLua>
FileDownloaderForLua::StartExFromTable(const HostList& urls, const std::string& destPath,
                                       const std::shared_ptr<LuaRegistryRef>& onFinish)
{
    std::vector<std::string> texts;
    texts.reserve(urls.size());
    for (const HostValue& url : urls)
    {
        const KTString* text = url.TryGet<KTString>();
        if (text == nullptr || *text == nullptr)
            throw LuaArgError(1, "a table of strings expected");
        texts.push_back(**text);
    }
    return StartEx(std::move(texts), destPath, onFinish);
}

void FileDownloaderForLua::Cancel()
{
    m_canceled.store(true);
    m_downloader.Cancel();
}

int FileDownloaderForLua::GetProgress(LuaOut<int>& totalSize) const
{
    totalSize.value = HeldAt32Bits(m_totalSize.load());
    return HeldAt32Bits(m_finishedSize.load());
}

bool FileDownloaderForLua::IsFileInProgress(const std::string& path)
{
    return Downloader::FileDownloader::IsFileInProgress(path);
}

void FileDownloaderForLua::AsyncRunner()
{
    if (!JobPool().Enter(this))
        return;
    bool success = true;
    std::string errorText;
    if (!m_canceled.load())
    {
        try
        {
            m_downloader.Download(&m_urls, m_destPath);
        }
        catch (...)
        {
            success = false;
            errorText = ErrorText(std::current_exception());
        }
    }
    if (JobPool().Leave(this))
        FileJobCallback::Post(std::move(m_luaOnFinishCallback), success, std::move(errorText));
}

const HostType& FileDownloaderForLua::GetHostType() const
{
    return TypeOf<FileDownloaderForLua>();
}

KT_BIND_CLASS(FileDownloaderForLua, HostObject, "FileDownloaderForLua", true,
              LuaBind::StaticMethod<&FileDownloaderForLua::Start>("Start"),
              LuaBind::StaticMethod<&FileDownloaderForLua::StartExFromTable>("StartEx"),
              LuaBind::Method<&FileDownloaderForLua::Cancel>("Cancel"),
              LuaBind::Method<&FileDownloaderForLua::GetProgress>("GetProgress"),
              LuaBind::StaticMethod<&FileDownloaderForLua::IsFileInProgress>("IsFileInProgress"));
