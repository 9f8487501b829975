// ProgramUpdateHelper: the downloads of whole program files (the installer,
// the expansion files): a resumable download over the update's file
// downloader from one address or from several in failover order, stopped
// early when the disk cannot take the file, and the MD5 check that a
// downloaded file must pass before it is used. Any thread; the progress
// callback runs on the downloading thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Downloader
{
class FileDownloader;
}

class ProgramUpdateHelper
{
public:
    enum class DownloadFileResumableRet
    {
        SUCCESS = 0,
        FAILED = 1,
        NOSPACE = 2,
    };

    // (file total size, finished size); false stops the download.
    using ProgressCallback = std::function<bool(std::int64_t totalSize, std::int64_t finishedSize)>;

    // The same texts and lists as ProgramUpdate's.
    static std::string FormatFileSize(std::int64_t size);
    static std::vector<std::string> MakeDownloadFullUrls(const std::string& configedUrl);

    // One address, with the download's figures. SUCCESS once the file is
    // complete; NOSPACE when the free space at the file's folder is below
    // the file's size + 10 MiB at the first progress event (the partial file
    // stays for a later attempt); FAILED for a stop by the callback, a
    // network, access or argument error, or a folder that cannot be made.
    // File errors pass to the caller.
    static DownloadFileResumableRet downloadFileResumable(const std::string& url,
                                                          const std::string& localPath,
                                                          const ProgressCallback& progressCallback,
                                                          std::int64_t& totalSize, std::int64_t& downloadSize,
                                                          std::string& ipAddress, int& httpStatusCode);
    // Several addresses, tried in order until one completes.
    static DownloadFileResumableRet downloadFileResumable(const std::vector<std::string>& urls,
                                                          const std::string& localPath,
                                                          const ProgressCallback& progressCallback);

    // True when the file's MD5 is md5 (compared without case). A file that
    // differs or cannot be read is deleted.
    static bool VerifyFileMd5(const std::string& filePath, const std::string& md5);
    // Deletes the file when it is there; errors are ignored.
    static void SafeDeleteFile(const std::string& filePath);
    static std::string ConcatStringArray(const std::vector<std::string>& arr, const std::string& sep);

private:
    static DownloadFileResumableRet Run(const std::string& what, const std::string& localPath,
                                        const ProgressCallback& progressCallback, int& httpStatusCode,
                                        const std::function<void(Downloader::FileDownloader&)>& download);
};
