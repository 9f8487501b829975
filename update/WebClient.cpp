// The web client's transfer: headers, then 32 KiB blocks to the target.
#include "update/WebClient.h"

#include "platform/http/HttpTransfer.h"
#include "update/downloader/DownloadErrors.h"
#include "util/ArgumentErrors.h"
#include "util/IOErrors.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace PatcherSpace
{

namespace
{

// Runs one GET on a worker thread: both public start calls go through Start, which launches Run,
// and Run waits for the headers and then copies the body to a file or to m_data. The caller's side
// and the worker share m_cancelled and m_transfer, a borrowed pointer that Run publishes and
// withdraws under m_mutex. Exceptions do not leave the worker's transfer code: they are caught and
// handed to DownloadCompleted. m_done is set after that call, so a caller that has seen IsDone
// return true can read Data.
constexpr std::size_t kBlockSize = 32768;

struct FileCloser
{
    // Closes the file when an exception unwinds Run. The result is dropped here because the normal
    // path releases the file and checks fclose itself.
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

WebClient::~WebClient()
{
    // Cancelling first keeps the join from waiting for the rest of the body. The join is needed
    // because destroying a joinable std::thread ends the process.
    CancelAsync();
    if (m_thread.joinable())
        m_thread.join();
}

void WebClient::DownloadFileAsync(const std::string& url, const std::string& path)
{
    Start(url, path, false);
}

void WebClient::DownloadDataAsync(const std::string& url)
{
    Start(url, {}, true);
}

void WebClient::Start(const std::string& url, const std::string& path, bool toMemory)
{
    // A thread stays joinable after its function has returned, and only the destructor joins it,
    // so a second start throws even when the first download is finished.
    if (m_thread.joinable())
        throw std::logic_error("WebClient does not support concurrent I/O operations.");
    // The strings are captured by value because the caller's may be gone before the thread reads
    // them.
    m_thread = std::thread([this, url, path, toMemory] { Run(url, path, toMemory); });
}

void WebClient::CancelAsync()
{
    // The flag is set before the pointer is looked at. If Run has not published its transfer yet,
    // it finds the flag when it does; otherwise the transfer is cancelled here.
    m_cancelled.store(true);
    std::lock_guard lock(m_mutex);
    if (m_transfer != nullptr)
        m_transfer->Cancel();
}

void WebClient::Run(const std::string& url, const std::string& path, bool toMemory)
{
    std::exception_ptr error;
    std::unique_ptr<Http::HttpTransfer> transfer;
    try
    {
        Http::HttpRequest request;
        request.url = url;
        request.headerTimeoutMs = m_timeout > 0 ? m_timeout : kDefaultTimeoutMs;
        try
        {
            transfer = std::make_unique<Http::HttpTransfer>(request);
        }
        catch (const Http::HttpError& failure)
        {
            throw ArgumentException("address", failure.what());
        }
        {
            // Publishing the pointer and checking the flag in one hold of the lock leaves no gap
            // in which a cancellation could be missed.
            std::lock_guard lock(m_mutex);
            m_transfer = transfer.get();
            if (m_cancelled.load())
                transfer->Cancel();
        }
        try
        {
            transfer->WaitForHeaders();
            // Checked before the file is opened, since "wb" empties an existing target: an error
            // reply leaves the old file as it was.
            if (transfer->Status() >= 400)
                throw Downloader::DownloadNetworkError::FromHttpStatus(transfer->Status());
            std::unique_ptr<std::FILE, FileCloser> file;
            if (!toMemory)
            {
                file.reset(std::fopen(path.c_str(), "wb"));
                if (!file)
                    throw IOException("Could not open the file '" + path + "' for writing.");
            }
            const std::int64_t total = transfer->ContentLength();
            std::int64_t received = 0;
            if (DownloadProgressChanged)
                DownloadProgressChanged(received, total);
            const auto buffer = std::make_unique<char[]>(kBlockSize);
            // A read of 0 bytes is the end of the body and ends the loop; a read may also return
            // less than a full block.
            while (const std::size_t n = transfer->Read(buffer.get(), kBlockSize))
            {
                if (toMemory)
                    m_data.append(buffer.get(), n);
                else if (std::fwrite(buffer.get(), 1, n, file.get()) != n)
                    throw IOException("Could not write the file '" + path + "'.");
                received += static_cast<std::int64_t>(n);
                if (DownloadProgressChanged)
                    DownloadProgressChanged(received, total);
            }
            // With a known length of 1000, a body that ends after 600 bytes is a failure. An
            // unknown length is negative and skips the check.
            if (total >= 0 && received < total)
                throw Downloader::DownloadNetworkError(
                    "The connection was closed before the whole body arrived.",
                    Downloader::DownloadNetStatus::ConnectionClosed);
            // fclose writes out what stdio still buffers, so a write failure may show up only
            // here. release() keeps the deleter from closing the file a second time.
            if (file && std::fclose(file.release()) != 0)
                throw IOException("Could not write the file '" + path + "'.");
        }
        catch (const Http::HttpError& failure)
        {
            if (!m_cancelled.load())
                throw Downloader::DownloadNetworkError::FromHttpError(failure);
        }
    }
    catch (...)
    {
        error = std::current_exception();
    }
    {
        // The pointer is withdrawn before the transfer is destroyed, so CancelAsync cannot reach a
        // dead object.
        std::lock_guard lock(m_mutex);
        m_transfer = nullptr;
    }
    transfer.reset();
    // Read once so that both arguments agree. A cancellation that arrives after the last byte
    // still counts, and then the error is passed as null.
    const bool cancelled = m_cancelled.load();
    if (DownloadCompleted)
        DownloadCompleted(cancelled, cancelled ? nullptr : error);
    m_done.store(true);
}

} // namespace PatcherSpace
