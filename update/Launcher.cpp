// The installer's download, check and hand-over.
#include "update/Launcher.h"

#include "platform/engine/Application.h"
#include "platform/engine/EngineLog.h"
#include "platform/services/AndroidJavaBridge.h"
#include "update/ProgramUpdateHelper.h"
#include "update/downloader/FileDownloader.h"
#include "util/MainThreadTask.h"
#include "util/PathCombine.h"
#include "util/StopGameCleaner.h"

#include <filesystem>

namespace PatcherSpace
{

// Runs one installation at a time on a worker thread while other threads poll its state.
// startInstall resets the results and starts install, which reuses or downloads the installer,
// checks its MD5 and passes it to LaunchInstallerFile. Progress, result and the cancel flag are
// atomics, the status text has its own lock, and m_threadLock guards the thread object and its
// alive flag. init has to come before startInstall, because the worker copies the configuration at
// its start.
Launcher& Launcher::instance()
{
    static const bool s_registered = StopGameCleaner::Register(&Launcher::ClearStaticState);
    (void)s_registered;
    if (!s_instance)
        s_instance.reset(new Launcher());
    return *s_instance;
}

Launcher::~Launcher()
{
    // The flag goes first so that a running download stops at its next progress report; otherwise
    // the join would wait for the whole transfer. The join itself is needed because the worker
    // uses this object's members.
    m_isCanceled.store(true);
    JoinThread();
}

void Launcher::ClearStaticState()
{
    s_instance.reset();
}

void Launcher::init(LauncherConfig config)
{
    m_config = std::move(config);
}

void Launcher::Dispose()
{
    m_config = {};
}

bool Launcher::startInstall(ExceptionHandler exceptionHandler)
{
    // Held until the return, so two callers cannot both find no worker and start one each.
    std::lock_guard lock(m_threadLock);
    if (m_threadAlive)
        return false;
    // The previous worker has ended: only its thread object is left.
    if (m_curThread.joinable())
        m_curThread.join();
    m_errCode.store(ErrorCode::OK);
    // A cancel requested before this point is forgotten; it affects only a run that has already
    // started.
    m_isCanceled.store(false);
    m_updateTotalSize.store(0);
    m_totalProgress.store(0);
    m_currentProgress.store(0);
    // The worker clears this under the same lock, so even an install that ends at once cannot do
    // so before m_curThread has been assigned.
    m_threadAlive = true;
    m_curThread = std::thread(
        [this, config = m_config, handler = std::move(exceptionHandler)]
        {
            try
            {
                m_errCode.store(install(config));
            }
            catch (...)
            {
                // Stored before the handler runs, so a handler that asks for the error code
                // already sees Fail.
                m_errCode.store(ErrorCode::Fail);
                if (handler)
                    handler(std::current_exception());
            }
            // The result is stored before the flag falls, so a caller that sees isBusy return
            // false reads the final error code.
            std::lock_guard end(m_threadLock);
            m_threadAlive = false;
        });
    return true;
}

bool Launcher::isBusy() const
{
    std::lock_guard lock(m_threadLock);
    return m_threadAlive;
}

bool Launcher::cancel()
{
    // Only raises the flag and does not wait. The worker looks at it in the download's progress
    // callback and once after the download, not while it verifies or launches.
    m_isCanceled.store(true);
    return true;
}

std::string Launcher::getStatusText() const
{
    std::lock_guard lock(m_statusLock);
    return m_statusText;
}

void Launcher::SetStatus(const StringTable& table, const std::string& origin)
{
    // The lookup happens before the lock is taken, so readers of the status wait only for the
    // move.
    std::string text = table[origin];
    std::lock_guard lock(m_statusLock);
    m_statusText = std::move(text);
}

void Launcher::JoinThread()
{
    // The thread is moved out under the lock but joined without it: the worker needs that lock for
    // its last step, and joining while holding it would deadlock.
    std::thread thread;
    {
        std::lock_guard lock(m_threadLock);
        thread = std::move(m_curThread);
    }
    if (thread.joinable())
        thread.join();
}

std::string Launcher::makeLocalPackFileName(int targetVersion)
{
    // Version 7 becomes installer_7.apk on Android and installer_7.exe on Windows.
    const std::string name = "installer_" + std::to_string(targetVersion);
    switch (Ostrel::Application::Platform())
    {
    case Ostrel::RuntimePlatform::WindowsPlayer:
    case Ostrel::RuntimePlatform::WindowsEditor:
        return name + ".exe";
    case Ostrel::RuntimePlatform::Android:
        return name + ".apk";
    default:
        return name;
    }
}

Launcher::ErrorCode Launcher::install(const LauncherConfig& config)
{
    const StringTable& table = config.stringTable;
    const std::string path = PathCombine(config.tempDir, makeLocalPackFileName(config.targetVersion));
    if (config.packMd5.empty())
    {
        // Nothing could tell a sound installer from a damaged or foreign one.
        Ostrel::EngineLog::LogError("The version description names no MD5 for the installer: " + path);
        SetStatus(table, "download error");
        return ErrorCode::Fail;
    }
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    if (exists)
        SetStatus(table, "verifying installer");
    // The tests run from cheap to costly: a missing file or one still marked as in progress is
    // downloaded without hashing it first. A finished file with the right MD5 skips the download.
    if (!exists || Downloader::FileDownloader::IsFileInProgress(path) ||
        !ProgramUpdateHelper::VerifyFileMd5(path, config.packMd5))
    {
        SetStatus(table, "downloading installer");
        std::filesystem::create_directories(config.tempDir, ec);
        Ostrel::EngineLog::Log("begin download installer: {" +
                               ProgramUpdateHelper::ConcatStringArray(config.packAddresses, ", ") +
                               "} to: " + path);
        const ProgramUpdateHelper::DownloadFileResumableRet ret = ProgramUpdateHelper::downloadFileResumable(
            config.packAddresses, path,
            [this](std::int64_t totalSize, std::int64_t finishedSize)
            {
                m_updateTotalSize.store(totalSize);
                // A total of zero would divide by zero, so it counts as no progress; 50 of 200
                // bytes gives 0.25.
                m_totalProgress.store(
                    totalSize > 0 ? static_cast<double>(finishedSize) / static_cast<double>(totalSize) : 0.0);
                return !m_isCanceled.load();
            });
        // Tested before the download's result, so that a stopped download is reported as Cancel
        // and not as a failure. A cancel that arrives just as the download completes also counts.
        if (m_isCanceled.load())
            return ErrorCode::Cancel;
        if (ret == ProgramUpdateHelper::DownloadFileResumableRet::NOSPACE)
            return ErrorCode::NoSpace;
        if (ret == ProgramUpdateHelper::DownloadFileResumableRet::FAILED)
        {
            SetStatus(table, "download error");
            return ErrorCode::Fail;
        }
        SetStatus(table, "verifying installer");
        if (!ProgramUpdateHelper::VerifyFileMd5(path, config.packMd5))
        {
            Ostrel::EngineLog::LogWarning("The installer's MD5 does not match; it is deleted: " + path);
            return ErrorCode::Fail;
        }
    }
    else
    {
        Ostrel::EngineLog::Log("Installer already exist before download: " + path);
    }
    // Also reached when an existing installer was reused and no progress callback ever ran.
    m_totalProgress.store(1.0);
    Ostrel::EngineLog::Log("start LaunchInstallerFile: " + path);
    return LaunchInstallerFile(path);
}

Launcher::ErrorCode Launcher::LaunchInstallerFile(const std::string& localPackPath)
{
    if (Ostrel::Application::Platform() == Ostrel::RuntimePlatform::Android)
    {
        // OK means that the install request was queued, not that the package is installed.
        LaunchApk(localPackPath);
        return ErrorCode::OK;
    }
    Ostrel::EngineLog::LogWarning("An installer cannot be launched on this platform: " + localPackPath);
    return ErrorCode::Fail;
}

bool Launcher::LaunchApk(const std::string& filepath)
{
    Ostrel::EngineLog::Log("LaunchApk " + filepath);
    // The worker thread gets here, while the Java call has to run on the main thread. The path is
    // captured by value because the task can run after this method has returned.
    MainThreadTask::RunAsync(
        [filepath]
        {
            Ostrel::EngineLog::Log("LaunchApk RunAsync");
            AndroidJavaBridge::CallStatic(kAndroidUtilityClass, "InstallApk", {filepath});
        });
    return true;
}

void Launcher::ClearTempDir(int targetVersion, const std::string& tempDir)
{
    const std::string name = makeLocalPackFileName(targetVersion);
    Ostrel::EngineLog::Log("clearTempDirExceptForPackFile: " + name);
    clearTempDir_internal(tempDir, name);
}

void Launcher::ClearTempDir(const std::string& tempDir)
{
    clearTempDir_internal(tempDir, "");
}

void Launcher::clearTempDir_internal(const std::string& tempDir, const std::string& keptName)
{
    namespace fs = std::filesystem;
    // The fallback goes through instance(), which creates the launcher if there is none; its
    // configured folder is then empty.
    const std::string folder = tempDir.empty() ? instance().m_config.tempDir : tempDir;
    // An empty name would be found in every path and keep everything, so it is tested first. The
    // search covers the whole path, so with installer_7.apk a file such as installer_7.apk.tmp
    // stays too.
    const auto accepted = [&keptName](const fs::path& path)
    { return keptName.empty() || path.string().find(keptName) == std::string::npos; };
    std::error_code ec;
    // Entries are collected before anything is deleted, because it is unspecified whether a
    // directory iterator notices removals made during the walk.
    std::vector<fs::path> files;
    std::vector<fs::path> folders;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        std::error_code kind;
        (it->is_directory(kind) ? folders : files).push_back(it->path());
    }
    // A listing that failed midway deletes nothing at all.
    if (ec)
        return;
    for (const fs::path& file : files)
    {
        if (accepted(file))
            fs::remove(file, ec);
    }
    for (const fs::path& sub : folders)
    {
        // Only an empty folder goes; the first that cannot ends the clearing.
        if (accepted(sub) && !fs::remove(sub, ec))
            return;
    }
}

} // namespace PatcherSpace
