// The download loop: blocks of at most 32 KiB appended to the target, a
// progress event per block, the end checked against the stated size.
#include "update/downloader/FileDownloader.h"

#include "platform/http/HttpError.h"
#include "update/downloader/DownloadData.h"
#include "update/downloader/DownloadErrors.h"
#include "util/ArgumentErrors.h"

#include <exception>
#include <filesystem>
#include <memory>

namespace Downloader
{

namespace
{

// Fetches one URL into a file on the calling thread. The single-URL Download resets the canceler
// and the outputs, then lets RunDownload move blocks from the transfer to the target. Failures
// travel back to Download as exceptions, which it swallows after a cancel and otherwise translates
// or passes on. The list overload repeats this for each URL until one call returns.
const char* const kIncomplete = "date transfer not completed";

} // namespace

bool FileDownloader::IsFileInProgress(const std::string& path)
{
    // With the error_code overload a failed check counts as "not in progress" instead of throwing.
    std::error_code error;
    return std::filesystem::exists(MakeFingerPrintFilePath(path), error);
}

void FileDownloader::Cancel()
{
    m_canceler.Cancel();
}

void FileDownloader::Download(const std::string& url, const std::string& destFileName,
                              std::int64_t& totalSize, std::int64_t& downloadSize, std::string& ipAddress)
{
    // Clears a cancel left from an earlier download, so the object can be reused; only a Cancel
    // after this point ends the new one.
    m_canceler.Reset();
    totalSize = 0;
    downloadSize = 0;
    ipAddress.clear();
    try
    {
        RunDownload(url, destFileName, totalSize, downloadSize, ipAddress);
    }
    catch (const Http::HttpError& error)
    {
        // Tested first, because cancelling makes the running transfer fail and that must not be
        // reported as a network error.
        if (m_canceler.IsCanceled())
        {
            return;
        }
        if (error.Kind() == Http::HttpErrorKind::InvalidUrl)
        {
            std::throw_with_nested(
                ArgumentException("", "Could not parse the URL \"" + url +
                                          "\" - it's either malformed or is an unknown protocol."));
        }
        if (error.Kind() == Http::HttpErrorKind::ShortBody)
        {
            throw DownloadNetworkError(kIncomplete, DownloadNetStatus::ConnectionClosed);
        }
        throw DownloadNetworkError::FromHttpError(error);
    }
    catch (...)
    {
        // A request ended by Cancel fails in its own way; the download
        // still ends normally.
        if (m_canceler.IsCanceled())
        {
            return;
        }
        throw;
    }
}

void FileDownloader::RunDownload(const std::string& url, const std::string& dest, std::int64_t& totalSize,
                                 std::int64_t& downloadSize, std::string& ipAddress)
{
    const std::unique_ptr<DownloadData> data =
        DownloadData::Create(url, dest, m_proxy, m_timeout, &m_canceler);
    ipAddress = data->IPAddress();
    // Negative when the size is unknown; the size checks below are then skipped and totalSize
    // reports 0.
    const std::int64_t size = data->FileSize();
    totalSize = std::max<std::int64_t>(size, 0);

    const auto buffer = std::make_unique<char[]>(downloadBlockSize);
    // Position in the target, not bytes of this call. With size 100000 and a start at 40000,
    // blocks of 32768 and 27232 bytes bring current to 72768 and 100000, while downloadSize ends
    // at 60000.
    std::int64_t current = data->StartPoint();
    while (true)
    {
        const std::size_t n = data->Read(buffer.get(), downloadBlockSize);
        if (n == 0)
        {
            // An early end throws before the fingerprint is deleted, so the target stays marked as
            // partial. Without a known size, the end of the body counts as complete.
            if (size >= 0 && current < size)
            {
                throw DownloadNetworkError(kIncomplete, DownloadNetStatus::ConnectionClosed);
            }
            ProgressChanged.Raise(*this, DownloadEventArgs(size, size));
            // The marker goes only after the file is closed, and DownloadComplete comes last so
            // that its handlers find both steps done.
            data->Close();
            DownloadData::DeleteFingerPrint(dest);
            DownloadComplete.Raise(*this);
            return;
        }
        if (m_canceler.IsCanceled())
        {
            return;
        }
        // Checked before the write: at 90 of 100 bytes, a block of 20 would reach 110 and is
        // refused.
        if (size >= 0 && current + static_cast<std::int64_t>(n) > size)
        {
            // Never leave a longer file that looks complete.
            data->Close();
            DownloadData::DeleteDestFile(dest);
            throw DownloadNetworkError("The server sent more than the " + std::to_string(size) +
                                           " bytes it stated.",
                                       DownloadNetStatus::ServerProtocolViolation);
        }
        data->Write(buffer.get(), n);
        downloadSize += static_cast<std::int64_t>(n);
        current += static_cast<std::int64_t>(n);
        if (size >= 0)
        {
            ProgressChanged.Raise(*this, DownloadEventArgs(size, current));
        }
        // Catches a cancel made by a progress handler or during the write. The return looks like
        // success to the caller; only the missing DownloadComplete tells them apart.
        if (m_canceler.IsCanceled())
        {
            return;
        }
    }
}

void FileDownloader::Download(const std::vector<std::string>* urls, const std::string& destFileName)
{
    if (urls == nullptr)
    {
        throw ArgumentException("", "Url list not specified.");
    }
    if (urls->empty())
    {
        throw ArgumentException("", "Url list empty.");
    }
    std::exception_ptr last;
    for (const std::string& url : *urls)
    {
        try
        {
            std::int64_t totalSize = 0;
            std::int64_t downloadSize = 0;
            std::string ipAddress;
            Download(url, destFileName, totalSize, downloadSize, ipAddress);
            // A cancelled download also returns normally, so a cancel ends the whole list rather
            // than moving on to the next URL.
            return;
        }
        catch (...)
        {
            last = std::current_exception();
        }
    }
    // The list is not empty here, so at least one attempt has set the exception.
    std::rethrow_exception(last);
}

} // namespace Downloader
