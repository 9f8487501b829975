// The expansion-file download: the attempts of the update, the worker
// thread, and the download, check and move of each missing file.
#include "platform/base/SaturatingCast.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Handle.h"
#include "update/GameUpdateManager.h"
#include "update/ObbHelper.h"
#include "update/ProgramUpdate.h"
#include "update/ProgramUpdateHelper.h"
#include "update/UIPanelUpdate.h"
#include "update/UpdateDialogs.h"
#include "update/Velmora.h"
#include "update/downloader/FileDownloader.h"
#include "util/PathCombine.h"

#include <chrono>
#include <filesystem>
#include <system_error>

namespace
{

using DownloadObbErrorCode = ObbHelper::ObbDownloader::DownloadObbErrorCode;
using DownloadFileResumableRet = ProgramUpdateHelper::DownloadFileResumableRet;

// Fetches the missing expansion files by letting a coroutine drive a worker thread.
// executeCoroutine repeats executeCoroutineOnce until its holder says OK; one attempt lists the
// missing files, asks the user, sees to the disk space, starts download on the worker and then
// polls to show progress. Two locks split the shared state: m_statusLock guards the status text
// and byte counters that the worker writes and the poll reads, m_threadLock guards the thread
// object and its alive flag. The result may be read only after isBusy has reported the worker as
// ended.
void Step(const char* code, const std::string& localName, const char* extra2 = nullptr)
{
    VM::Velmora::LogStepLogReport(code, localName.c_str(), extra2);
}

} // namespace

ObbHelper::ObbDownloader::~ObbDownloader()
{
    // The thread object is moved out under the lock but joined without it: the worker takes
    // m_threadLock in its last step, so a join with the lock held would deadlock. The join keeps
    // the members alive until the worker has stopped using them.
    std::thread thread;
    {
        std::lock_guard guard(m_threadLock);
        thread = std::move(m_curThread);
    }
    if (thread.joinable())
        thread.join();
}

Ostrel::Routine ObbHelper::ObbDownloader::executeCoroutine(Ostrel::SceneObject* panel)
{
    // The panel can disappear while the coroutine is suspended, so it is kept as a handle and
    // resolved again for each attempt.
    const Ostrel::Handle<Ostrel::SceneObject> panelHandle(panel);
    while (true)
    {
        const auto holder = std::make_shared<ResultHolder>();
        co_yield executeCoroutineOnce(panelHandle.Get(), holder);
        // Fail, Cancel and NoSpace are treated alike: the user sees the same message and the next
        // attempt begins. OK is the one way out of the loop.
        if (holder->value_0 == DownloadObbErrorCode::OK)
            co_return;
        co_yield UpdateDialogs::Get().Pop(GetFromStringTable("obb download failed, will retry"),
                                          UpdateDialogs::MessageBoxType::OK,
                                          std::make_shared<UpdateDialogs::MessageBoxAnswer>());
    }
}

Ostrel::Routine ObbHelper::ObbDownloader::executeCoroutineOnce(Ostrel::SceneObject* panel,
                                                               std::shared_ptr<ResultHolder> holder)
{
    const Ostrel::Handle<Ostrel::SceneObject> panelHandle(panel);
    GameUpdateManager& manager = GameUpdateManager::Instance();
    // Not strict, so partial downloads of configured files stay for this attempt to continue.
    DeleteOldObbFile(GetObbTempDir(), false);
    InitStatus();
    // Set in advance so that an attempt with nothing to download ends as a success.
    holder->value_0 = DownloadObbErrorCode::OK;
    const std::vector<int> indexes = ListObbToDownload();
    if (indexes.empty())
        co_return;
    // Counts only the missing files. With sizes 100 and 200 and the first file present, the total
    // is 200 and the progress runs from 0 to 200.
    std::int64_t total = 0;
    for (const int i : indexes)
        total = AddSaturating(total, m_ObbFileList[static_cast<std::size_t>(i)].size);
    {
        std::lock_guard guard(m_statusLock);
        m_totalSize = total;
        m_currentFileFinishedSize = 0;
    }
    const std::vector<std::string> sizeText{ProgramUpdate::FormatFileSize(total)};
    co_yield manager.ConfirmWirelessDownloadingEx(
        ProgramUpdate::FormatText(
            GetFromStringTable("need download obb with size {0}, confirm download via wireless network"),
            sizeText),
        UpdateDialogs::MessageBoxType::OK, std::make_shared<ReturnTuple<bool>>());
    // Asks for the full size of the missing files; partial data already in the temporary folder is
    // not deducted.
    co_yield ProgramUpdate::EnsureDiskSpaceWithExtraSpaceCoroutine(total);

    // The worker writes the result without a lock. That is sound because it clears m_threadAlive
    // under m_threadLock afterwards, and this coroutine waits for that through isBusy. Both
    // lambdas own a reference to the holder, so it outlives a dropped coroutine.
    const bool started =
        startThread([this, holder, indexes] { holder->value_0 = download(indexes); },
                    [this, holder](std::exception_ptr error)
                    {
                        {
                            // startThread calls this handler on the worker without holding
                            // m_threadLock, so taking it here cannot deadlock.
                            std::lock_guard guard(m_threadLock);
                            holder->value_0 = DownloadObbErrorCode::Fail;
                        }
                        try
                        {
                            std::rethrow_exception(error);
                        }
                        catch (const std::exception& e)
                        {
                            Ostrel::EngineLog::LogError(std::string("ObbDownloader: ") + e.what());
                        }
                        catch (...)
                        {
                            Ostrel::EngineLog::LogError("ObbDownloader: unknown exception");
                        }
                    });
    if (!started)
    {
        holder->value_0 = DownloadObbErrorCode::Fail;
        co_return;
    }
    // The status is read after isBusy, so the first poll that finds the worker ended already shows
    // the final counters. The loop then yields and shows them once more before it leaves.
    int pollsAfterEnd = 0;
    while (pollsAfterEnd < 2)
    {
        if (!isBusy())
            ++pollsAfterEnd;
        std::string status;
        std::int64_t finished = 0;
        std::int64_t size = 0;
        {
            // One lock for all three values, so that a file's bytes are not seen halfway between
            // the current and the finished counter.
            std::lock_guard guard(m_statusLock);
            status = m_statusText;
            finished = m_totalFinishedFileSize + m_currentFileFinishedSize;
            size = m_totalSize;
        }
        const std::string progress =
            ProgramUpdate::FormatFileSize(finished) + "/" + ProgramUpdate::FormatFileSize(size);
        if (Ostrel::SceneObject* shown = panelHandle.Get())
        {
            if (auto* view = shown->GetComponent<UIPanelUpdate>())
            {
                // With 100 bytes of finished files, 50 of the current one and a total of 300 the
                // bar shows 0.5. A total of 0 would divide by zero and shows 0 instead.
                view->SetProgress(
                    size > 0 ? static_cast<float>(static_cast<double>(finished) / static_cast<double>(size))
                             : 0.0f);
                view->SetStatusText(status);
                view->SetProgressText(progress);
            }
        }
        manager.OnSetStatus(status);
        manager.OnSetProgress(progress);
        co_yield nullptr;
    }
    std::thread ended;
    {
        std::lock_guard guard(m_threadLock);
        ended = std::move(m_curThread);
    }
    if (ended.joinable())
        ended.join();
}

// Stops at the first file that fails. Files moved before it stay in the expansion folder, so the
// next attempt does not list them: if index 1 of {0, 1} fails, only 1 is fetched again.
ObbHelper::ObbDownloader::DownloadObbErrorCode
ObbHelper::ObbDownloader::download(const std::vector<int>& indexes)
{
    for (const int i : indexes)
    {
        // An index out of range throws here and reaches the exception handler, which turns it into
        // Fail.
        const ObbFile& file = m_ObbFileList.at(static_cast<std::size_t>(i));
        const std::string localName = GetObbLocalFileName(i);
        const std::vector<std::string> urls =
            ProgramUpdate::MakeDownloadFullUrls("bin/obb/" + GetObbRemoteFileName(i));
        SetStatusText(GetFromStringTable("downloading obb"));
        const std::string tempPath = PathCombine(GetObbTempDir(), localName);
        Step(VM::VelmoraLog::STEP_OBB_FILE_EXISTS, localName);

        std::error_code ec;
        bool reused = false;
        // A complete file may be left from an earlier attempt, for example when its move failed.
        // If its MD5 matches it is not downloaded again; a file still in progress goes to the
        // resumable download.
        if (!Downloader::FileDownloader::IsFileInProgress(tempPath) && std::filesystem::exists(tempPath, ec))
        {
            Step(VM::VelmoraLog::STEP_OBB_FILE_VERIFY, localName);
            SetStatusText(GetFromStringTable("verifying obb"));
            if (ProgramUpdateHelper::VerifyFileMd5(tempPath, file.md5))
            {
                std::lock_guard guard(m_statusLock);
                // No progress callback ran for this file, so its configured size is booked here.
                // The current counter is zeroed, and the common booking further down then adds
                // nothing.
                m_totalFinishedFileSize += file.size;
                m_currentFileTotalSize = 0;
                m_currentFileFinishedSize = 0;
                reused = true;
            }
        }
        if (!reused)
        {
            Step(VM::VelmoraLog::STEP_OBB_DOWNLOAD_BEGIN, localName);
            if (urls.empty())
            {
                Ostrel::EngineLog::LogError("No address to download the expansion file " + localName +
                                            " from: version.xml names no resource update address");
                Step(VM::VelmoraLog::STEP_OBB_DOWNLOAD_END, localName, "failed");
                return DownloadObbErrorCode::Fail;
            }
            const DownloadObbErrorCode result = DownloadFile(urls, tempPath);
            if (result != DownloadObbErrorCode::OK)
            {
                Step(VM::VelmoraLog::STEP_OBB_DOWNLOAD_END, localName, "failed");
                return result;
            }
        }
        Step(VM::VelmoraLog::STEP_OBB_DOWNLOAD_END, localName, "success");
        {
            std::lock_guard guard(m_statusLock);
            // Moves the file's bytes from the current to the finished counter in one locked step:
            // 100 finished and 50 current become 150 and 0, and the shown sum does not jump.
            m_totalFinishedFileSize += m_currentFileFinishedSize;
            m_currentFileTotalSize = 0;
            m_currentFileFinishedSize = 0;
        }
        Step(VM::VelmoraLog::STEP_OBB_FILE_VERIFY, localName);
        SetStatusText(GetFromStringTable("verifying obb"));
        // Reused files pass this check too. Nothing may reach the expansion folder unchecked,
        // because a file found there is no longer listed for download.
        if (!ProgramUpdateHelper::VerifyFileMd5(tempPath, file.md5))
        {
            Ostrel::EngineLog::LogWarning("The expansion file " + localName + " does not match its MD5");
            return DownloadObbErrorCode::Fail;
        }
        const std::string target = PathCombine(GetObbDir(), localName);
        std::filesystem::create_directories(GetObbDir(), ec);
        if (!ec)
            std::filesystem::rename(tempPath, target, ec);
        if (ec)
        {
            Ostrel::EngineLog::LogWarning("Failed to move " + tempPath + " to " + target + ": " +
                                          ec.message());
            return DownloadObbErrorCode::Fail;
        }
    }
    return DownloadObbErrorCode::OK;
}

ObbHelper::ObbDownloader::DownloadObbErrorCode
ObbHelper::ObbDownloader::DownloadFile(const std::vector<std::string>& urls, const std::string& localPath)
{
    const auto progress = [this](std::int64_t fileTotal, std::int64_t fileFinished)
    {
        // The counts are totals for the file, not increments, so they replace the earlier values.
        std::lock_guard guard(m_statusLock);
        m_currentFileTotalSize = fileTotal;
        m_currentFileFinishedSize = fileFinished;
        return true;
    };
    // Also the answer for an empty address list.
    DownloadObbErrorCode result = DownloadObbErrorCode::Fail;
    for (const std::string& url : urls)
    {
        std::int64_t totalSize = 0;
        std::int64_t downloadSize = 0;
        std::string ipAddress;
        int httpStatus = 0;
        const auto begin = std::chrono::system_clock::now();
        const DownloadFileResumableRet ret = ProgramUpdateHelper::downloadFileResumable(
            url, localPath, progress, totalSize, downloadSize, ipAddress, httpStatus);
        const auto end = std::chrono::system_clock::now();
        std::string error;
        switch (ret)
        {
        case DownloadFileResumableRet::SUCCESS:
            result = DownloadObbErrorCode::OK;
            break;
        case DownloadFileResumableRet::FAILED:
            result = DownloadObbErrorCode::Fail;
            error = std::to_string(httpStatus);
            break;
        case DownloadFileResumableRet::NOSPACE:
            result = DownloadObbErrorCode::NoSpace;
            error = "no space";
            break;
        }
        VM::VelmoraLog::LogGameUpdate(url, totalSize, downloadSize, begin, end,
                                      result == DownloadObbErrorCode::OK, ipAddress, error);
        // The breaks above leave only the switch; this one ends the search through the addresses.
        if (result == DownloadObbErrorCode::OK)
            break;
    }
    return result;
}

// Turns false only when the worker's function and, after an exception, its handler have both
// finished.
bool ObbHelper::ObbDownloader::isBusy()
{
    std::lock_guard guard(m_threadLock);
    return m_threadAlive;
}

void ObbHelper::ObbDownloader::InitStatus()
{
    std::lock_guard guard(m_statusLock);
    m_totalSize = 0;
    m_totalFinishedFileSize = 0;
    m_currentFileTotalSize = 0;
    m_currentFileFinishedSize = 0;
    m_statusText.clear();
}

void ObbHelper::ObbDownloader::SetStatusText(const std::string& text)
{
    std::lock_guard guard(m_statusLock);
    m_statusText = text;
}

bool ObbHelper::ObbDownloader::startThread(std::function<void()> func,
                                           std::function<void(std::exception_ptr)> exceptionHandler)
{
    std::lock_guard guard(m_threadLock);
    if (m_threadAlive)
        return false;
    // Assigning to a std::thread that is still joinable terminates the program, so the ended one
    // is joined first. The worker cleared the flag in its last locked step, so this wait is short
    // and cannot deadlock.
    if (m_curThread.joinable())
        m_curThread.join();
    // Set before the thread exists and under the lock, so a worker that ends at once cannot clear
    // the flag too early.
    m_threadAlive = true;
    m_curThread = std::thread(
        [this, func = std::move(func), exceptionHandler = std::move(exceptionHandler)]
        {
            try
            {
                func();
            }
            catch (...)
            {
                if (exceptionHandler)
                    exceptionHandler(std::current_exception());
            }
            std::lock_guard done(m_threadLock);
            m_threadAlive = false;
        });
    return true;
}
