// Downloads one file over HTTP or HTTPS into a local path on the calling
// thread, continuing a partial download of the same remote file. A partial
// target is marked by its fingerprint file ("<target>.fp", written before
// the body is read and deleted once it is complete); it is continued with a
// range request only when the server's Last-Modified text and size match it
// and the server answers with 206 from the target's end.
#pragma once

#include "update/downloader/DownloadEvent.h"
#include "update/downloader/DownloadEventArgs.h"
#include "update/downloader/TransferCanceler.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Downloader
{

class FileDownloader
{
public:
    static constexpr int downloadBlockSize = 32768;

    using DownloadProgressHandler = std::function<void(FileDownloader& sender, const DownloadEventArgs& e)>;

    // In ms until the response headers arrive; 0 for the HTTP layer's default.
    int Timeout() const { return m_timeout; }
    void SetTimeout(int timeout) { m_timeout = timeout; }
    // An http proxy for every request; empty (the default) for none.
    const std::string& Proxy() const { return m_proxy; }
    void SetProxy(const std::string& proxy) { m_proxy = proxy; }

    DownloadEvent<FileDownloader&, const DownloadEventArgs&> ProgressChanged;
    DownloadEvent<FileDownloader&> DownloadComplete;

    // Blocks until the file is complete (DownloadComplete) or the download
    // is cancelled (a normal return), or raises: DownloadNetworkError,
    // ArgumentException (a malformed URL, a failed main request, with the
    // cause nested), DownloadAccessError or IOException. `downloadSize`
    // counts the bytes of this call only.
    void Download(const std::string& url, const std::string& destFileName, std::int64_t& totalSize,
                  std::int64_t& downloadSize, std::string& ipAddress);
    // Tries the URLs in order until one returns; raises the last one's error
    // when all fail. `urls` null: ArgumentException.
    void Download(const std::vector<std::string>* urls, const std::string& destFileName);

    // From any thread: the download ends within one block, also while the
    // transfer waits for the server.
    void Cancel();

    static bool IsFileInProgress(const std::string& path);
    static std::string MakeFingerPrintFilePath(const std::string& path) { return path + ".fp"; }

    // The time-out after construction.
    int m_timeout = 15000;

private:
    void RunDownload(const std::string& url, const std::string& dest, std::int64_t& totalSize,
                     std::int64_t& downloadSize, std::string& ipAddress);

    std::string m_proxy;
    TransferCanceler m_canceler;
};

} // namespace Downloader
