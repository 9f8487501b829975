// Patcher: the program's side of the native resource patcher. It hands the
// patcher its configuration as the packed record, runs each patcher stage on
// a stage thread of its own (one at a time), keeps the stage's result,
// progress and texts for the update views, and answers the patcher's reverse
// callbacks: progress and texts, message boxes (shown on the main thread),
// the mobile-data confirmation, file listing and folder deletion, and plain
// and resumable downloads with MD5 verification and telemetry. Every path
// the patcher asks to write or delete must lie below one of the folders of
// the configuration. Its reset, registered with StopGameCleaner, releases
// and forgets the instance.
//
// Threads: Init, Release, the start operations and isBusy on the main
// thread; the getters anywhere; the reverse callbacks on the stage thread or
// any thread the patcher uses.
#pragma once

#include "platform/native/PatcherExports.h"
#include "update/PatcherConfig.h"
#include "update/UpdateMessageBox.h"
#include "util/MainThreadTask.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace PatcherSpace
{

class Patcher
{
public:
    enum class ErrorCode : std::int32_t
    {
        OK = 0,
        Fail = 1,
        Cancel = 2,
        Restart = 3,
    };

    enum class UpdateStage : std::int32_t
    {
        None = 0,
        CheckLocalVersion = 1,
        CheckServerVersion = 2,
        Update = 3,
        Defrag = 4,
    };

    enum class RownloadFileResumableOnceRet
    {
        OK = 0,
        Fail = 1,
        Retry = 2,
    };

    using VersionInfo = PatcherVersionInfo;
    using DownloadFileCallback = PatcherDownloadFileCallback;
    using PopMessageBoxFactory =
        std::function<Ostrel::Routine(const std::string& message, UpdateMessageBox::MessageBoxType type,
                                      UpdateMessageBox::ResultHolder result)>;
    using ExceptionHandler = std::function<void(std::exception_ptr error)>;

    static constexpr int kResumableAttempts = 3;
    static constexpr int kResumableTimeoutMs = 10000;
    static constexpr int kPlainDownloadPollMs = 20;

    static Patcher& instance();
    // The registered reset: releases the instance and forgets it.
    static void ClearStaticState();
    ~Patcher();

    // Main thread.
    void Init(const PatcherConfig& config);
    void Release();

    // Each sets the result to OK and starts a stage thread; false (and the
    // result Fail) when a stage thread still runs.
    bool startInitResource(ExceptionHandler exceptionHandler = {});
    bool startAutoUpdate(ExceptionHandler exceptionHandler = {});
    bool startFullcheck(ExceptionHandler exceptionHandler = {});
    bool startLocalUpdate(const std::string& localPackPath, ExceptionHandler exceptionHandler = {});
    // A result other than OK also reaches the handler, as an error named
    // after the code.
    bool startLocalSceneUpdate(const std::string& localPackPath, ExceptionHandler exceptionHandler = {});
    // Runs func on a new stage thread unless one still runs (false). An
    // error raised by func goes to the handler.
    bool startThread(std::function<void()> func, ExceptionHandler exceptionHandler);

    bool isBusy();
    bool cancel();

    ErrorCode getErrorCode() const { return static_cast<ErrorCode>(m_errCode.load()); }
    double getTotalProgress() const { return m_totalProgress.load(); }
    double getCurrentProgress() const { return m_currentProgress.load(); }
    std::string getStatusText() const;
    std::string getErrorText() const;
    bool isSubThreadMode() const { return m_isSubThreadMode.load(); }

    VersionInfo getLocalVersion() const { return VersionInfo{Patcher_getLocalVersion()}; }
    int loadLocalVersion() const { return Patcher_loadLocalVersion(); }
    VersionInfo getServerVersion() const { return VersionInfo{Patcher_getServerVersion()}; }
    UpdateStage getUpdateStage() const { return static_cast<UpdateStage>(Patcher_getUpdateStage()); }
    std::int64_t getUpdateTotalSize() const { return Patcher_getUpdateTotalSize(); }
    bool isPreviewBaseResourceReady() const { return Patcher_isPreviewBaseResourceReady(); }
    // The patcher's local version, or when that is 0 the "value" of the
    // packaged "res_base/res_base_version.xml" (0 when that file is missing
    // or its value is not a number).
    int getLocalVersionNumber() const;

    // None clears the override.
    static void OverrideMessageBoxImpl(PopMessageBoxFactory factory);
    // Lower-case hexadecimal MD5 of the whole file and its length; "" and 0
    // when it cannot be read.
    static std::string CalcFileMd5AndSize(const std::string& path, std::int64_t& size);
    static std::string CalcFileMd5(const std::string& path);

    // The reverse callbacks' bodies.
    UpdateMessageBox::MessageBoxResult popMessageBox(const std::string& message,
                                                     UpdateMessageBox::MessageBoxType type);
    bool downloadFile(const std::string& url, const std::string& localPath, int timeout, void* callbackParam,
                      const DownloadFileCallback& callback);
    bool downloadFileResumable(const std::string& url, const std::string& localPath, const std::string& md5,
                               void* callbackParam, const DownloadFileCallback& callback);
    void forEachFile(const std::string& folder, void* userData, PatcherForEachFileFunc func);
    void deleteDirectory(const std::string& folder);

private:
    Patcher();
    bool startStage(std::function<std::int32_t()> stage, ExceptionHandler exceptionHandler);
    RownloadFileResumableOnceRet
    downloadFileResumableOnce(const std::string& url, const std::string& localPath, void* callbackParam,
                              const DownloadFileCallback& callback, std::int64_t& totalSize,
                              std::int64_t& downloadSize, std::string& ipAddress, int& httpStatus);
    // Whether a path the patcher wants written or deleted lies below a
    // folder of the configuration; logs a warning when not.
    bool IsUnderConfiguredFolders(const std::string& path, const char* what);
    Ostrel::Routine PopMessageBoxCoroutine(std::string message, UpdateMessageBox::MessageBoxType type,
                                           UpdateMessageBox::ResultHolder holder);
    void RegisterCallbacks();

    friend struct PatcherCallbackEntries;

    static inline std::unique_ptr<Patcher> m_instance;
    static inline std::mutex s_overrideLock;
    static inline PopMessageBoxFactory m_overridePopMessageBoxImpl;

    MainThreadTask::Flag m_quitFlag;
    mutable std::mutex m_configLock;
    std::unique_ptr<PatcherConfig> m_config;
    std::atomic<std::int32_t> m_errCode{0};
    // Counts the stage starts; a stage's result is kept only while it is
    // the newest start.
    std::atomic<std::uint64_t> m_stageGeneration{0};
    std::atomic<bool> m_isSubThreadMode{false};
    std::mutex m_threadLock;
    std::unique_ptr<std::thread> m_curThread;
    std::atomic<bool> m_curThreadRunning{false};
    std::atomic<double> m_totalProgress{0.0};
    std::atomic<double> m_currentProgress{0.0};
    mutable std::mutex m_textLock;
    std::string m_statusText;
    std::string m_errorText;
};

} // namespace PatcherSpace
