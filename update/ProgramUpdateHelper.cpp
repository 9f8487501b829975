// The resumable whole-file downloads and the MD5 check of the program
// update.
#include "update/ProgramUpdateHelper.h"

#include "platform/base/SaturatingCast.h"
#include "platform/engine/EngineLog.h"
#include "resources/MD5Helper.h"
#include "update/ProgramUpdate.h"
#include "update/downloader/DownloadErrors.h"
#include "update/downloader/FileDownloader.h"
#include "util/ArgumentErrors.h"

#include <atomic>
#include <exception>
#include <filesystem>

// Downloads a whole file to disk and checks its MD5, with small text helpers beside it. Both
// downloadFileResumable overloads hand Run a lambda that picks the FileDownloader call; Run makes
// the folder, hooks the progress event, maps the known exceptions to FAILED and turns its two stop
// flags into the result. VerifyFileMd5 is a separate step: a SUCCESS from the download says
// nothing about the checksum, so callers run it afterwards. The size text and the address list
// come from ProgramUpdate.
std::string ProgramUpdateHelper::FormatFileSize(std::int64_t size)
{
    return ProgramUpdate::FormatFileSize(size);
}

std::vector<std::string> ProgramUpdateHelper::MakeDownloadFullUrls(const std::string& configedUrl)
{
    return ProgramUpdate::MakeDownloadFullUrls(configedUrl);
}

ProgramUpdateHelper::DownloadFileResumableRet
ProgramUpdateHelper::Run(const std::string& what, const std::string& localPath,
                         const ProgressCallback& progressCallback, int& httpStatusCode,
                         const std::function<void(Downloader::FileDownloader&)>& download)
{
    const std::filesystem::path folder = std::filesystem::path(localPath).parent_path();
    std::error_code ec;
    // A bare file name has no parent path, so there is no folder to make. A folder that already
    // exists leaves ec clear.
    if (!folder.empty())
        std::filesystem::create_directories(folder, ec);
    if (ec)
    {
        Ostrel::EngineLog::LogWarning("Failed to create the folder " + folder.string() + ": " + ec.message());
        return DownloadFileResumableRet::FAILED;
    }

    Downloader::FileDownloader downloader;
    bool first = true;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> noSpace{false};
    // The handler captures Run's locals by reference. That holds because the downloader is a local
    // of Run too and the download is started below, within their lifetime.
    downloader.ProgressChanged.Add(
        [&](Downloader::FileDownloader& sender, const Downloader::DownloadEventArgs& e)
        {
            // An empty callback counts as consent. A false return only asks the downloader to
            // stop; the flag tells Run afterwards that the end was not a completed file.
            if (progressCallback && !progressCallback(e.totalFileSize, e.currentFileSize))
            {
                cancelled.store(true);
                sender.Cancel();
            }
            if (!first)
                return;
            // Free space is measured once, at the first event, because the file's size is not
            // known before it.
            first = false;
            const std::int64_t free = ProgramUpdate::DiskFreeSpace(folder.string());
            // The whole size is compared, without taking off what an earlier attempt left on disk:
            // a 90 MiB file needs 100 MiB free even when half of it is there. The saturating sum
            // keeps a huge reported size from wrapping to a negative number and passing.
            if (free < AddSaturating<std::int64_t>(e.totalFileSize, ProgramUpdate::kExtraDiskSpace))
            {
                Ostrel::EngineLog::LogWarning("downloadFileResumable checkDiskFreeSpace no space");
                noSpace.store(true);
                sender.Cancel();
            }
        });

    Ostrel::EngineLog::Log("Start to download program pack {" + what + "} to " + localPath);
    try
    {
        download(downloader);
    }
    catch (const Downloader::DownloadNetworkError& error)
    {
        // The status is written only for a network error; after the other failures the caller
        // keeps the value it passed in.
        httpStatusCode = error.HttpStatus();
        Ostrel::EngineLog::Log("Download failed");
        Ostrel::EngineLog::LogWarning(error.what());
        return DownloadFileResumableRet::FAILED;
    }
    catch (const Downloader::DownloadAccessError& error)
    {
        Ostrel::EngineLog::Log("Failed to create file");
        Ostrel::EngineLog::LogWarning(error.what());
        return DownloadFileResumableRet::FAILED;
    }
    catch (const ArgumentException& error)
    {
        Ostrel::EngineLog::Log("Failed to create file");
        Ostrel::EngineLog::LogWarning(error.what());
        return DownloadFileResumableRet::FAILED;
    }
    // Tested before cancelled, so when the callback refuses and the disk is short at the same
    // event, the answer is NOSPACE. An exception caught above gives FAILED whatever the flags say.
    if (noSpace.load())
        return DownloadFileResumableRet::NOSPACE;
    if (cancelled.load())
        return DownloadFileResumableRet::FAILED;
    return DownloadFileResumableRet::SUCCESS;
}

ProgramUpdateHelper::DownloadFileResumableRet ProgramUpdateHelper::downloadFileResumable(
    const std::string& url, const std::string& localPath, const ProgressCallback& progressCallback,
    std::int64_t& totalSize, std::int64_t& downloadSize, std::string& ipAddress, int& httpStatusCode)
{
    // Cleared before Run, so a folder that cannot be made still leaves the caller with defined
    // figures instead of those of an earlier call.
    totalSize = 0;
    downloadSize = 0;
    ipAddress.clear();
    httpStatusCode = 0;
    return Run(url, localPath, progressCallback, httpStatusCode,
               [&](Downloader::FileDownloader& downloader)
               { downloader.Download(url, localPath, totalSize, downloadSize, ipAddress); });
}

ProgramUpdateHelper::DownloadFileResumableRet
ProgramUpdateHelper::downloadFileResumable(const std::vector<std::string>& urls, const std::string& localPath,
                                           const ProgressCallback& progressCallback)
{
    int httpStatusCode = 0;
    // The joined text serves the log line alone; the downloader gets the list itself.
    return Run(ConcatStringArray(urls, ", "), localPath, progressCallback, httpStatusCode,
               [&](Downloader::FileDownloader& downloader) { downloader.Download(&urls, localPath); });
}

bool ProgramUpdateHelper::VerifyFileMd5(const std::string& filePath, const std::string& md5)
{
    try
    {
        if (MD5Helper::SameMd5(MD5Helper::CalcFileMD5(filePath), md5))
            return true;
    }
    catch (const std::exception& error)
    {
        Ostrel::EngineLog::LogWarning("Failed to verify " + filePath + ": " + error.what());
    }
    // Reached after a mismatch as well as after an exception, so rejected bytes are not left for
    // the next resumable download to build on.
    SafeDeleteFile(filePath);
    return false;
}

void ProgramUpdateHelper::SafeDeleteFile(const std::string& filePath)
{
    // The error_code overload does not throw for a file that cannot be removed, so a false from
    // VerifyFileMd5 is no proof that the file is gone.
    std::error_code ec;
    std::filesystem::remove(filePath, ec);
}

std::string ProgramUpdateHelper::ConcatStringArray(const std::vector<std::string>& arr,
                                                   const std::string& sep)
{
    std::string joined;
    // The separator goes before each item but the first: {"a", "b"} with ", " gives "a, b", and an
    // empty list gives an empty text.
    for (std::size_t i = 0; i < arr.size(); ++i)
        joined += (i > 0 ? sep : "") + arr[i];
    return joined;
}
