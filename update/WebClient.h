// WebClient: an asynchronous GET of one URL into a file (created or
// overwritten, no fingerprint, no resume) or into memory, run on a thread of
// the client's own. Progress and completion are reported on that thread;
// the caller polls or waits for IsDone. Failures: Downloader's
// DownloadNetworkError (with the HTTP status of an error reply),
// IOException for the target file, ArgumentException for a URL that is not
// http or https.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Http
{
class HttpTransfer;
}

namespace PatcherSpace
{

class WebClient
{
public:
    static constexpr int kDefaultTimeoutMs = 100000;

    // (bytes received, bytes to receive or -1 when unknown).
    using ProgressHandler = std::function<void(std::int64_t received, std::int64_t total)>;
    // (cancelled, the failure or null).
    using CompletedHandler = std::function<void(bool cancelled, std::exception_ptr error)>;

    WebClient() = default;
    // Cancels a running download and waits for its thread.
    ~WebClient();
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    // Until the response headers arrive, in ms; 0 or less for the default.
    int m_timeout = kDefaultTimeoutMs;
    ProgressHandler DownloadProgressChanged;
    CompletedHandler DownloadCompleted;

    // One download per client: a second start throws std::logic_error.
    void DownloadFileAsync(const std::string& url, const std::string& path);
    void DownloadDataAsync(const std::string& url);
    void CancelAsync();
    // True once the completion handler has run.
    bool IsDone() const { return m_done.load(); }
    // The body of DownloadDataAsync, once done.
    const std::string& Data() const { return m_data; }

private:
    void Start(const std::string& url, const std::string& path, bool toMemory);
    void Run(const std::string& url, const std::string& path, bool toMemory);

    std::thread m_thread;
    std::mutex m_mutex;
    Http::HttpTransfer* m_transfer = nullptr;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_done{false};
    std::string m_data;
};

} // namespace PatcherSpace
