// FileDownloaderForLua: a download that a script starts. Each job downloads
// one target resumably from a list of addresses (Downloader::FileDownloader,
// the addresses tried in order) on the download job pool, exposes its
// progress, and calls the script's finish function (success, error text) on
// the main thread once it ends. Nothing raises into the script: a failure
// reaches the finish function as (false, the error's kind and message). A
// cancelled job reports success; its fingerprint file stays, so
// IsFileInProgress tells it from a complete one.
#pragma once

#include "luabridge/HostObject.h"
#include "luabridge/LuaBind.h"
#include "luabridge/LuaRegistryRef.h"
#include "update/downloader/FileDownloader.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FileDownloaderForLua : public HostObject
{
public:
    // The threads of the download job pool: a job holds its thread for the
    // whole download.
    static constexpr int PoolThreadCount = 8;
    // The downloader's request time-out, in ms.
    static constexpr int DownloadTimeout = 15000;

    // Main thread: StartEx with the one address.
    static std::shared_ptr<FileDownloaderForLua> Start(const std::string& url, const std::string& destPath,
                                                       const std::shared_ptr<LuaRegistryRef>& onFinish);
    // Main thread: queues the download of destPath from urls and returns the
    // job at once. onFinish may be null (or nil): nothing is called then.
    static std::shared_ptr<FileDownloaderForLua> StartEx(std::vector<std::string> urls,
                                                         const std::string& destPath,
                                                         const std::shared_ptr<LuaRegistryRef>& onFinish);
    // The Lua form of StartEx: the addresses are the entries 1 to #urls of a
    // table, each a string.
    static std::shared_ptr<FileDownloaderForLua>
    StartExFromTable(const HostList& urls, const std::string& destPath,
                     const std::shared_ptr<LuaRegistryRef>& onFinish);

    // Any thread: the download ends within one block; a job not yet begun
    // makes no request.
    void Cancel();
    // The bytes present in the target and the full size at the last progress
    // event, each held at the 32-bit bounds.
    int GetProgress(LuaOut<int>& totalSize) const;

    static bool IsFileInProgress(const std::string& path);

    const HostType& GetHostType() const override;

private:
    // Pool thread: the download and the hand-over of its end.
    void AsyncRunner();

    std::vector<std::string> m_urls;
    std::string m_destPath;
    std::atomic<std::int64_t> m_finishedSize{0};
    std::atomic<std::int64_t> m_totalSize{0};
    std::atomic<bool> m_canceled{false};
    Downloader::FileDownloader m_downloader;
    std::shared_ptr<LuaRegistryRef> m_luaOnFinishCallback;
};

KT_HOST_TYPE(FileDownloaderForLua);
