// ObbHelper: the Android expansion files. Their description comes from the
// packaged "config/obb_config.xml"; the start-up makes sure the expansion
// folder is writable (on Android asking for the storage permission until it
// is; elsewhere an unwritable folder ends the run as a failure) and removes
// outdated files; the update downloads missing files on a worker
// thread (ObbDownloader) into the temporary subfolder "temp", checks their
// MD5 and only then moves them into the expansion folder; the start-up then
// mounts them as asset FILE-wrapper layers 1 to n, so that "assets://" paths
// resolve into them. Static members; main thread, except what the
// downloader's worker thread reads (the configuration, fixed before it
// starts).
#pragma once

#include "platform/engine/Routine.h"
#include "platform/engine/SceneObject.h"
#include "util/ReturnTuple.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ObbHelper
{
public:
    struct ObbFile
    {
        std::int32_t versionCode = 0;
        std::string md5;
        std::int64_t size = 0;
    };

    // What "config/obb_config.xml" says.
    struct ObbConfig
    {
        bool isGooglePlayStorePackage = false;
        std::vector<ObbFile> files;
    };

    // Fetches the missing expansion files of one attempt on a worker thread
    // and shows their progress.
    class ObbDownloader
    {
    public:
        enum class DownloadObbErrorCode
        {
            OK = 0,
            Fail = 1,
            Cancel = 2,
            NoSpace = 3,
        };
        using ResultHolder = ReturnTuple<DownloadObbErrorCode>;

        // Attempts until one ends OK; after each failed one the user is told
        // "obb download failed, will retry".
        Ostrel::Routine executeCoroutine(Ostrel::SceneObject* panel);
        // One attempt; its result goes into holder.
        Ostrel::Routine executeCoroutineOnce(Ostrel::SceneObject* panel,
                                             std::shared_ptr<ResultHolder> holder);
        // Downloads, verifies and moves the files of indexes in order (worker
        // thread).
        DownloadObbErrorCode download(const std::vector<int>& indexes);
        bool isBusy();
        void InitStatus();
        // Starts a worker thread running func unless one is alive; an
        // exception of func goes to exceptionHandler. False when one is
        // alive.
        bool startThread(std::function<void()> func,
                         std::function<void(std::exception_ptr)> exceptionHandler);

        ~ObbDownloader();

    private:
        // The download of one file from its addresses in order; the
        // result of the last attempt when all failed.
        DownloadObbErrorCode DownloadFile(const std::vector<std::string>& urls, const std::string& localPath);
        void SetStatusText(const std::string& text);

        std::mutex m_statusLock;
        std::string m_statusText;
        std::int64_t m_totalSize = 0;
        std::int64_t m_totalFinishedFileSize = 0;
        std::int64_t m_currentFileTotalSize = 0;
        std::int64_t m_currentFileFinishedSize = 0;
        std::mutex m_threadLock;
        std::thread m_curThread;
        bool m_threadAlive = false;
    };

    // Configuration, permission, strict clean-up of the expansion folder.
    static Ostrel::Routine Init();
    // Reads the configuration and sets the expansion folder and the bundle
    // id. A missing configuration file configures no expansion file.
    static void InitConfig();
    // Reads a configuration file of the streaming assets; std::runtime_error
    // when it is malformed.
    static void ReadObbConfigFile(const std::string& path);
    // The configuration in a text; std::runtime_error when it is malformed
    // (not well-formed, a required attribute missing or not a number, more
    // than two files in a Google Play build).
    static ObbConfig ParseObbConfig(const std::string& text);

    // The platform's expansion-file folder of the application.
    static std::string GetObbNativeDir();
    static std::string GetBundleId() { return m_bundleId; }
    static std::string GetObbDir() { return m_obbDir; }
    // The expansion folder's "temp".
    static std::string GetObbTempDir();
    // "obb.<versionCode>.part<i + 1>.<md5>.obb".
    static std::string GetObbRemoteFileName(int i);
    // Google Play: "main|patch.<versionCode>.<bundle id>.obb"; else the
    // remote name.
    static std::string GetObbLocalFileName(int i);
    static std::string GetFromStringTable(const std::string& origin);

    // The indexes whose local file is missing in the expansion folder.
    static std::vector<int> ListObbToDownload();
    static bool IsLocalFilesReady() { return ListObbToDownload().empty(); }

    // Mounts file i as asset FILE-wrapper layer i + 1, every one attempted;
    // true when all were mounted.
    static bool SetupAssetFILEWrapper();
    // Removes layers 1 to n.
    static void ClearAssetFILEWrapper();

    // Creates the folder and writes, reads back and deletes "__obb.probe".
    static bool CheckObbPermission(const std::string& obbDir);
    // Ends once the folder is writable. When it is not: on Android asks for
    // the storage permission and waits for it; on any other platform logs
    // the folder and quits with exit status 1.
    static Ostrel::Routine EnsureObbPermission(std::string obbDir);
    // Deletes what the folder holds besides the configured files and the
    // subfolder "temp". Strict: a file stays only with a local name and its
    // configured size; else any file whose name starts with a local name
    // stays (partial downloads with their fingerprints).
    static void DeleteOldObbFile(const std::string& obbDir, bool bStrict);

    // Ends when every configured file is in the expansion folder.
    static Ostrel::Routine DownloadObbCoroutine(Ostrel::SceneObject* updatePanel);

    static bool IsGooglePlayerPackage() { return m_isGooglePlayPackage; }
    static const std::vector<ObbFile>& ObbFileList() { return m_ObbFileList; }
    // The sum of the configured sizes.
    static std::int64_t TotalObbSize();

    // Forgets the configuration. Not a reset of the game's stop: the layers
    // are removed after it, and the next start-up reads the configuration
    // again.
    static void ClearStaticState();

    // The temporary folder's name, and the start of the write probe's.
    static constexpr const char* kTempDirName = "temp";
    static constexpr const char* kProbeFileName = "__obb.probe";

private:
    static inline std::string m_obbDir;
    static inline std::string m_bundleId;
    static inline bool m_isGooglePlayPackage = false;
    static inline std::vector<ObbFile> m_ObbFileList;
};
