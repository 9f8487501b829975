// The requests of one download attempt and its target file.
#include "update/downloader/DownloadData.h"

#include "platform/http/HttpTransfer.h"
#include "update/downloader/DownloadErrors.h"
#include "update/downloader/TransferCanceler.h"
#include "util/ArgumentErrors.h"
#include "util/IOErrors.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace Downloader
{

namespace
{

// Opens a file for writing; a refused one is an access error, any other
// failure an input/output error.
int OpenForWriting(const std::string& path, int flags)
{
    // The caller adds O_APPEND for the target, to keep the bytes already there, or O_TRUNC for the
    // fingerprint, to replace it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
    if (fd >= 0)
    {
        return fd;
    }
    // errno is saved at once because building the message may change it.
    const int error = errno;
    if (error == EACCES || error == EPERM || error == EROFS || error == EISDIR)
    {
        throw DownloadAccessError("Access to the path \"" + path + "\" is denied.");
    }
    throw IOException("Could not open \"" + path + "\": " + std::strerror(error));
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped: if 20000 of
// 32768 bytes were written, the next call gets the remaining 12768.
void WriteAll(int fd, const std::string& path, const char* bytes, std::size_t size)
{
    while (size > 0)
    {
        const ssize_t n = ::write(fd, bytes, size);
        // A signal interrupted the call before anything was written; the same bytes are tried
        // again.
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n <= 0)
        {
            // A result of 0 sets no errno, so EIO stands in for it.
            throw IOException("Could not write \"" + path + "\": " + std::strerror(n < 0 ? errno : EIO));
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}

void DeleteFile(const std::string& path)
{
    std::error_code error;
    // The overload with an error code does not throw, which lets a missing file pass while other
    // failures become an IOException.
    std::filesystem::remove(path, error);
    if (error && error != std::errc::no_such_file_or_directory)
    {
        throw IOException("Could not delete \"" + path + "\": " + error.message());
    }
}

// The first byte of a 206's "Content-Range: bytes first-last/total"; -1
// when it has none.
std::int64_t RangeStart(const Http::HttpTransfer& response)
{
    const std::string range = response.Header("Content-Range").value_or("");
    constexpr std::string_view prefix = "bytes ";
    if (!range.starts_with(prefix))
    {
        return -1;
    }
    std::int64_t first = -1;
    const char* begin = range.data() + prefix.size();
    const auto [end, error] = std::from_chars(begin, range.data() + range.size(), first);
    return error == std::errc() && end != begin && *end == '-' ? first : -1;
}

std::string FingerPrintPath(const std::string& dest)
{
    return dest + ".fp";
}

} // namespace

DownloadData::~DownloadData()
{
    Close();
}

std::unique_ptr<DownloadData> DownloadData::Create(const std::string& url, const std::string& destFileName)
{
    return Create(url, destFileName, "", 0, nullptr);
}

std::unique_ptr<DownloadData> DownloadData::Create(const std::string& url, const std::string& destFileName,
                                                   const std::string& proxy, int timeout,
                                                   TransferCanceler* canceler)
{
    // The constructor is private, so make_unique cannot be used. If a later step throws, the
    // unique_ptr destroys the object, which closes whatever was opened by then.
    std::unique_ptr<DownloadData> data(new DownloadData());
    data->m_proxy = proxy;
    data->m_timeout = timeout;
    data->m_canceler = canceler;
    data->m_downloadTo = destFileName;
    // The size request must come first: Open compares the fingerprint with the m_size and
    // m_lastModified that it fills in.
    data->m_size = data->GetFileSize(url);
    data->Open(url);
    return data;
}

Http::HttpRequest DownloadData::GetRequest(const std::string& url) const
{
    Http::HttpRequest request;
    request.url = url;
    request.headerTimeoutMs = m_timeout;
    request.proxy = m_proxy;
    return request;
}

std::unique_ptr<Http::HttpTransfer> DownloadData::Send(Http::HttpRequest request)
{
    auto transfer = std::make_unique<Http::HttpTransfer>(std::move(request));
    if (m_canceler != nullptr)
    {
        // Attached before the wait, so that a cancellation can reach a request still waiting for
        // its headers. After success the transfer stays attached, and SetResponse detaches it when
        // it is replaced.
        m_canceler->Attach(transfer.get());
    }
    try
    {
        transfer->WaitForHeaders();
        if (transfer->Status() >= 400)
        {
            throw DownloadNetworkError::FromHttpStatus(transfer->Status());
        }
        return transfer;
    }
    catch (...)
    {
        // The transfer is destroyed as the exception leaves, so the canceler must let go of it
        // first.
        if (m_canceler != nullptr)
        {
            m_canceler->Detach(transfer.get());
        }
        throw;
    }
}

std::int64_t DownloadData::GetFileSize(const std::string& url)
{
    // Only the headers: the body is asked for once, by the request that
    // reads it.
    Http::HttpRequest request = GetRequest(url);
    request.method = Http::HttpMethod::Head;
    std::unique_ptr<Http::HttpTransfer> response = Send(std::move(request));
    const std::int64_t size = response->ContentLength();
    m_lastModified = response->Header("Last-Modified").value_or("");
    m_ipAddress = response->RemoteAddress();
    // Send left the transfer attached to the canceler. Passing it through SetResponse and then
    // setting null detaches and destroys it before the body is requested.
    SetResponse(std::move(response));
    SetResponse(nullptr);
    return size;
}

void DownloadData::SetResponse(std::unique_ptr<Http::HttpTransfer> response)
{
    // The old transfer is detached before the assignment destroys it. The new one was already
    // attached by Send.
    if (m_response && m_canceler != nullptr)
    {
        m_canceler->Detach(m_response.get());
    }
    m_response = std::move(response);
}

void DownloadData::Open(const std::string& url)
{
    const FingerPrint fingerPrint = LoadFingerPrint(m_downloadTo);
    std::error_code error;
    const auto length = std::filesystem::file_size(m_downloadTo, error);
    // A partial file longer than the remote one cannot be continued either.
    const bool longer = !error && m_size >= 0 && length > static_cast<std::uintmax_t>(m_size);
    // Continuing needs a known size and a fingerprint with the same size and Last-Modified. With a
    // matching fingerprint for 1000 bytes, a target of 400 bytes is kept and continued, while one
    // of 1200 bytes is deleted. If the target does not exist, file_size reports an error and the
    // length is not considered.
    if (m_size < 0 || fingerPrint.fileSize != m_size || fingerPrint.timeStamp != m_lastModified || longer)
    {
        DeleteDestFile(m_downloadTo);
    }
    // Written before any body byte, so an interrupted attempt leaves the fingerprint that the next
    // one compares.
    SaveFingerPrint(m_downloadTo, m_lastModified, m_size);

    m_start = m_size >= 0 && std::filesystem::exists(m_downloadTo)
                  ? static_cast<std::int64_t>(std::filesystem::file_size(m_downloadTo))
                  : 0;
    if (m_start == 0)
    {
        OpenWhole(url);
    }
    else if (m_start < m_size)
    {
        Http::HttpRequest request = GetRequest(url);
        request.rangeStart = m_start;
        SetResponse(Send(std::move(request)));
        m_ipAddress = m_response->RemoteAddress();
        // Appending is right only if the server sends exactly the part asked for: a 206 whose
        // range begins at m_start. Otherwise the new bytes would land at the wrong offset.
        if (m_response->Status() != 206 || RangeStart(*m_response) != m_start)
        {
            // Start over from byte 0, still marked as unfinished: a 200
            // carries the whole body, a range from elsewhere is asked again.
            DeleteDestFile(m_downloadTo);
            SaveFingerPrint(m_downloadTo, m_lastModified, m_size);
            m_start = 0;
            // A 200 is kept and read from its first byte. A 206 from another offset is dropped
            // before the whole file is requested.
            if (m_response->Status() == 206)
            {
                SetResponse(nullptr);
                OpenWhole(url);
            }
        }
    }
    // A target that is already complete needs no body: the stream is empty.
    m_fd = OpenForWriting(m_downloadTo, O_APPEND);
}

void DownloadData::OpenWhole(const std::string& url)
{
    try
    {
        SetResponse(Send(GetRequest(url)));
    }
    catch (const std::exception& error)
    {
        // The original exception is nested inside, so DownloadManager can still tell a network
        // failure from a file error. Failures of the range request are not wrapped.
        std::throw_with_nested(
            ArgumentException("", "Error downloading \"" + url + "\": " + std::string(error.what())));
    }
    m_ipAddress = m_response->RemoteAddress();
}

std::size_t DownloadData::Read(char* buffer, std::size_t size)
{
    // Without a response the target was already complete, and 0 reports the end of the body at
    // once.
    return m_response ? m_response->Read(buffer, size) : 0;
}

void DownloadData::Write(const char* bytes, std::size_t size)
{
    WriteAll(m_fd, m_downloadTo, bytes, size);
}

void DownloadData::Close()
{
    // Goes through SetResponse so that the canceler, which must still exist at this point, lets go
    // of the transfer.
    SetResponse(nullptr);
    if (m_fd >= 0)
    {
        ::close(m_fd);
        m_fd = -1;
    }
}

FingerPrint DownloadData::LoadFingerPrint(const std::string& dest)
{
    std::ifstream file(FingerPrintPath(dest), std::ios::binary);
    if (!file)
    {
        return {};
    }
    // One byte more than the limit is read, so an oversized file still shows as too long without
    // being loaded whole.
    std::string bytes(FingerPrint::kMaxFileSize + 1, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A shorter file makes read set the stream's fail state, which is expected; gcount tells how
    // many bytes arrived.
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return FingerPrint::Parse(bytes);
}

void DownloadData::SaveFingerPrint(const std::string& dest, const std::string& timeStamp,
                                   std::int64_t fileSize)
{
    const std::string path = FingerPrintPath(dest);
    const std::string text = FingerPrint{timeStamp, fileSize}.Format();
    const int fd = OpenForWriting(path, O_TRUNC);
    try
    {
        WriteAll(fd, path, text.data(), text.size());
    }
    catch (...)
    {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

void DownloadData::DeleteFingerPrint(const std::string& dest)
{
    DeleteFile(FingerPrintPath(dest));
}

void DownloadData::DeleteDestFile(const std::string& dest)
{
    DeleteFile(FingerPrintPath(dest));
    DeleteFile(dest);
}

} // namespace Downloader
