// Launcher: installs a new program version. On a worker thread it downloads
// the installer of the target version resumably into its temporary folder
// (the addresses tried in order), verifies the file's MD5 (a description
// without an MD5 is refused), and hands the installer to the system: on
// Android the maker's utility class is asked to install the package (on the
// main thread); no other platform can launch one here. The program stage
// starts it and reads its progress, status and result once per frame. The
// static reset, registered with StopGameCleaner, cancels a running install,
// waits for its thread and forgets the instance.
#pragma once

#include "update/StringTable.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace PatcherSpace
{

struct LauncherConfig
{
    // The assets folder.
    std::string resourcePath;
    StringTable stringTable;
    // The program version to install.
    int targetVersion = 0;
    // Full URLs of the installer, tried in order.
    std::vector<std::string> packAddresses;
    // Expected MD5 as hexadecimal text; empty when the description names
    // none.
    std::string packMd5;
    std::string tempDir;
};

class Launcher
{
public:
    enum class ErrorCode
    {
        OK = 0,
        Fail = 1,
        Cancel = 2,
        NoSpace = 3,
    };

    using ExceptionHandler = std::function<void(std::exception_ptr error)>;

    static constexpr const char* kAndroidUtilityClass = "com.korvat.KVUtility.KVUtility";

    static Launcher& instance();
    ~Launcher();
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    void init(LauncherConfig config);
    void Dispose();

    // Starts the installation on the worker thread; false (nothing started)
    // while a worker is still alive. An exception escaping the worker goes to
    // exceptionHandler and makes the result Fail.
    bool startInstall(ExceptionHandler exceptionHandler);
    bool isBusy() const;
    bool cancel();

    ErrorCode getErrorCode() const { return m_errCode.load(); }
    std::string getStatusText() const;
    const std::string& getErrorText() const { return m_errorText; }
    double getTotalProgress() const { return m_totalProgress.load(); }
    double getCurrentProgress() const { return m_currentProgress.load(); }
    std::int64_t getUpdateTotalSize() const { return m_updateTotalSize.load(); }

    // "installer_<version>" with ".exe" on Windows and ".apk" on Android.
    static std::string makeLocalPackFileName(int targetVersion);
    // Deletes every file of the folder whose path does not contain the
    // installer file name of targetVersion, then every such subfolder that
    // is empty; the first error ends the clearing. An empty tempDir means the
    // configured one.
    static void ClearTempDir(int targetVersion, const std::string& tempDir);
    // The same for every file and empty subfolder.
    static void ClearTempDir(const std::string& tempDir);

    ErrorCode LaunchInstallerFile(const std::string& localPackPath);
    // Queues the install request of the package to the main thread.
    bool LaunchApk(const std::string& filepath);

    // The registered reset.
    static void ClearStaticState();

private:
    Launcher() = default;

    ErrorCode install(const LauncherConfig& config);
    void SetStatus(const StringTable& table, const std::string& origin);
    void JoinThread();
    static void clearTempDir_internal(const std::string& tempDir, const std::string& keptName);

    // The worker runs on its own copy, with the text table in it.
    LauncherConfig m_config;
    std::atomic<std::int64_t> m_updateTotalSize{0};
    std::thread m_curThread;
    mutable std::mutex m_threadLock;
    bool m_threadAlive = false;
    std::atomic<ErrorCode> m_errCode{ErrorCode::OK};
    mutable std::mutex m_statusLock;
    std::string m_statusText;
    std::string m_errorText;
    std::atomic<bool> m_isCanceled{false};
    std::atomic<double> m_totalProgress{0};
    std::atomic<double> m_currentProgress{0};

    static inline std::unique_ptr<Launcher> s_instance;
};

} // namespace PatcherSpace
