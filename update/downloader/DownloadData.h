// One attempt of a download: the size request (headers only), the
// fingerprint check, then one request for the body: the whole file, or for
// a partial target the rest of it by a range request; the target opened for
// appending.
#pragma once

#include "update/downloader/FingerPrint.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Http
{
class HttpTransfer;
struct HttpRequest;
} // namespace Http

namespace Downloader
{

class TransferCanceler;

class DownloadData
{
public:
    ~DownloadData();
    DownloadData(const DownloadData&) = delete;
    DownloadData& operator=(const DownloadData&) = delete;

    static std::unique_ptr<DownloadData> Create(const std::string& url, const std::string& destFileName);
    // `proxy` empty for none; `timeout` in ms until the response headers, 0
    // for the HTTP layer's default; `canceler` may be null.
    static std::unique_ptr<DownloadData> Create(const std::string& url, const std::string& destFileName,
                                                const std::string& proxy, int timeout,
                                                TransferCanceler* canceler);

    static FingerPrint LoadFingerPrint(const std::string& dest);
    static void SaveFingerPrint(const std::string& dest, const std::string& timeStamp, std::int64_t fileSize);
    static void DeleteFingerPrint(const std::string& dest);
    // Deletes dest.fp, then dest; a missing file is no error.
    static void DeleteDestFile(const std::string& dest);

    // Up to `size` bytes of the body; 0 at its end (at once when nothing is
    // left to read). Throws Http::HttpError.
    std::size_t Read(char* buffer, std::size_t size);
    // Appends to the target.
    void Write(const char* bytes, std::size_t size);
    // Closes the response and the target; harmless twice.
    void Close();

    std::int64_t FileSize() const { return m_size; }
    std::int64_t StartPoint() const { return m_start; }
    const std::string& IPAddress() const { return m_ipAddress; }
    bool IsProgressKnown() const { return m_size >= 0; }
    const std::string& DownloadTo() const { return m_downloadTo; }

private:
    DownloadData() = default;

    Http::HttpRequest GetRequest(const std::string& url) const;
    // Sends a request and waits for its headers; an HTTP error status is a
    // ProtocolError network error.
    std::unique_ptr<Http::HttpTransfer> Send(Http::HttpRequest request);
    std::int64_t GetFileSize(const std::string& url);
    void Open(const std::string& url);
    // The request for the whole body; its failure is an argument error with
    // the cause inside.
    void OpenWhole(const std::string& url);
    void SetResponse(std::unique_ptr<Http::HttpTransfer> response);

    std::unique_ptr<Http::HttpTransfer> m_response;
    std::string m_downloadTo;
    int m_fd = -1;
    std::int64_t m_size = -1;
    std::int64_t m_start = 0;
    std::string m_ipAddress;
    // The size request's Last-Modified ("" without one).
    std::string m_lastModified;
    int m_timeout = 0;
    std::string m_proxy;
    TransferCanceler* m_canceler = nullptr;
};

} // namespace Downloader
