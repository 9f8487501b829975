// The patcher bridge: configuration, stage threads, the reverse callbacks
// and the downloads they run.
#include "update/Patcher.h"

#include "platform/base/PathWithin.h"
#include "platform/base/Utf16Codec.h"
#include "platform/engine/EngineLog.h"
#include "resources/MD5Helper.h"
#include "resources/StreamingAssetHelper.h"
#include "update/GameUpdateManager.h"
#include "update/UpdateHost.h"
#include "update/UseScenePack.h"
#include "update/Velmora.h"
#include "update/WebClient.h"
#include "update/downloader/DownloadErrors.h"
#include "update/downloader/FileDownloader.h"
#include "util/ArgumentErrors.h"
#include "util/StopGameCleaner.h"
#include "util/WholeNumber.h"

#include <pugixml.hpp>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace PatcherSpace
{

namespace
{

using Downloader::DownloadNetworkError;

// Connects the game to the native patcher library. The constructor registers the static callback
// entries, Init hands over the configuration, and the start methods run one native stage at a time
// on a thread through startStage and startThread. While a stage runs, the library calls back into
// the singleton for progress, texts, file work, downloads and questions to the user, so these
// members are reached from the stage thread and use atomics or locks. Release must signal quit and
// cancel, join the thread, and only then release the library and the configuration.
const char* ErrorCodeName(std::int32_t code)
{
    switch (code)
    {
    case 0:
        return "OK";
    case 1:
        return "Fail";
    case 2:
        return "Cancel";
    case 3:
        return "Restart";
    default:
        return nullptr;
    }
}

std::string Text(const char* text)
{
    return text == nullptr ? std::string() : std::string(text);
}

} // namespace

// The C entries the native patcher calls back; none lets an exception out.
struct PatcherCallbackEntries
{
    // The progress values are atomics because the stage writes them while other threads may read
    // them.
    static void setTotalProgress(double value) { Patcher::instance().m_totalProgress.store(value); }
    static void setCurrentProgress(double value) { Patcher::instance().m_currentProgress.store(value); }
    static void setStatusText(const char* text)
    {
        Patcher& patcher = Patcher::instance();
        std::lock_guard lock(patcher.m_textLock);
        // Text turns a null pointer into an empty string, which std::string could not be built
        // from. The string is copied, so the native buffer need not outlive the call.
        patcher.m_statusText = Text(text);
    }
    static void setErrorText(const char* text)
    {
        Patcher& patcher = Patcher::instance();
        std::lock_guard lock(patcher.m_textLock);
        patcher.m_errorText = Text(text);
    }
    static void forEachFile(const char* folder, void* userData, PatcherForEachFileFunc func)
    {
        try
        {
            Patcher::instance().forEachFile(Text(folder), userData, func);
        }
        catch (const std::exception& error)
        {
            Ostrel::EngineLog::LogWarning(std::string("forEachFile failed: ") + error.what());
        }
    }
    static void deleteDirectory(const char* folder)
    {
        try
        {
            Patcher::instance().deleteDirectory(Text(folder));
        }
        catch (const std::exception& error)
        {
            Ostrel::EngineLog::LogWarning(std::string("deleteDirectory failed: ") + error.what());
        }
    }
    static bool downloadFile(const char* url, const char* localPath, std::int32_t timeout,
                             void* callbackParam, PatcherDownloadFileCallback callback)
    {
        try
        {
            return Patcher::instance().downloadFile(Text(url), Text(localPath), timeout, callbackParam,
                                                    callback);
        }
        catch (const std::exception& error)
        {
            Ostrel::EngineLog::LogWarning(std::string("downloadFile failed: ") + error.what());
            return false;
        }
    }
    static bool downloadFileResumable(const char* url, const char* localPath, const char* md5,
                                      void* callbackParam, PatcherDownloadFileCallback callback)
    {
        try
        {
            return Patcher::instance().downloadFileResumable(Text(url), Text(localPath), Text(md5),
                                                             callbackParam, callback);
        }
        catch (const std::exception& error)
        {
            Ostrel::EngineLog::LogWarning(std::string("downloadFileResumable failed: ") + error.what());
            return false;
        }
    }
    static std::int32_t popMessageBox(const char* message, std::int32_t type)
    {
        try
        {
            return static_cast<std::int32_t>(Patcher::instance().popMessageBox(
                Text(message), static_cast<UpdateMessageBox::MessageBoxType>(type)));
        }
        catch (const std::exception& error)
        {
            Ostrel::EngineLog::LogWarning(std::string("popMessageBox failed: ") + error.what());
            // A box that could not be shown looks to the native side like one without an answer.
            return static_cast<std::int32_t>(UpdateMessageBox::MessageBoxResult::None);
        }
    }
    static bool needConfirmWirelessDownloading(bool* canDownload)
    {
        bool answer = false;
        // The quit flag goes along so that a stage waiting for the answer can be released when the
        // patcher shuts down.
        const bool result = GameUpdateManager::Instance().NeedConfirmWirelessDownloading(
            answer, &Patcher::instance().m_quitFlag);
        // The native side may pass null when it does not want the answer.
        if (canDownload != nullptr)
            *canDownload = answer;
        return result;
    }
    static void setConfirmWirelessDownloadingResult(bool canDownload)
    {
        GameUpdateManager::Instance().SetConfirmWirelessDownloadingResult(canDownload);
    }
    // Answered from the scene list's snapshot; any failure counts the scene
    // as used.
    static bool IsSceneUsed(const char* sceneId)
    {
        try
        {
            return UseScenePack::IsSceneUsedOnAnyThread(sceneId, &Patcher::instance().m_quitFlag);
        }
        catch (const std::exception& failure)
        {
            Ostrel::EngineLog::LogWarning(std::string("IsSceneUsed: ") + failure.what());
            return true;
        }
    }
};

Patcher& Patcher::instance()
{
    // The clean-up is registered once per process, while the instance can be built anew after each
    // ClearStaticState. Building it registers the native callbacks again.
    static const bool s_registered = StopGameCleaner::Register(&Patcher::ClearStaticState);
    (void)s_registered;
    if (!m_instance)
        m_instance.reset(new Patcher());
    return *m_instance;
}

void Patcher::ClearStaticState()
{
    // Release joins the stage thread while m_instance is still set, so callbacks running until
    // then find this object through instance(). With reset() alone they would meet an empty
    // pointer and build a second Patcher.
    if (m_instance)
        m_instance->Release();
    m_instance.reset();
}

Patcher::Patcher()
{
    RegisterCallbacks();
}

Patcher::~Patcher()
{
    // Repeats the stop sequence for an instance destroyed without Release. After Release the
    // thread pointer is empty and there is nothing to join.
    m_quitFlag.Set();
    Patcher_cancelOperation();
    std::lock_guard lock(m_threadLock);
    if (m_curThread && m_curThread->joinable())
        m_curThread->join();
}

void Patcher::RegisterCallbacks()
{
    Patcher_init_setTotalProgress(&PatcherCallbackEntries::setTotalProgress);
    Patcher_init_setCurrentProgress(&PatcherCallbackEntries::setCurrentProgress);
    Patcher_init_setStatusText(&PatcherCallbackEntries::setStatusText);
    Patcher_init_setErrorText(&PatcherCallbackEntries::setErrorText);
    Patcher_init_forEachFile(&PatcherCallbackEntries::forEachFile);
    Patcher_init_deleteDirectory(&PatcherCallbackEntries::deleteDirectory);
    Patcher_init_downloadFile(&PatcherCallbackEntries::downloadFile);
    Patcher_init_downloadFileResumable(&PatcherCallbackEntries::downloadFileResumable);
    Patcher_init_popMessageBox(&PatcherCallbackEntries::popMessageBox);
    Patcher_init_needConfirmWirelessDownloading(&PatcherCallbackEntries::needConfirmWirelessDownloading);
    Patcher_init_setConfirmWirelessDownloadingResult(
        &PatcherCallbackEntries::setConfirmWirelessDownloadingResult);
    Patcher_init_IsSceneUsed(&PatcherCallbackEntries::IsSceneUsed);
}

void Patcher::Init(const PatcherConfig& config)
{
    // Packing checks the address array before anything changes.
    const PatcherConfigRecord record(config);
    {
        std::lock_guard lock(m_configLock);
        // Stored before the native start, because the file callbacks check their paths against
        // these folders.
        m_config = std::make_unique<PatcherConfig>(config);
    }
    // Release leaves the flag set; without clearing it, waits of the next run would see a quit
    // request at once.
    m_quitFlag.Clear();
    Patcher_init(record.Data());
    Ostrel::EngineLog::Log("Patcher init ok");
}

void Patcher::Release()
{
    // Both signals come before the join: the flag is for callbacks waiting on the main thread, the
    // cancel for the native operation itself. Otherwise a stage waiting for a message box could
    // block a join made on the main thread.
    m_quitFlag.Set();
    Patcher_cancelOperation();
    std::unique_ptr<std::thread> thread;
    {
        std::lock_guard lock(m_threadLock);
        // Taking the thread out lets the join run without m_threadLock. From here on isBusy
        // answers false, even while the join still waits.
        thread = std::move(m_curThread);
    }
    if (thread && thread->joinable())
    {
        const bool running = m_curThreadRunning.load();
        if (running)
            Ostrel::EngineLog::Log("Patcher release start");
        thread->join();
        if (running)
            Ostrel::EngineLog::Log("Patcher release end");
    }
    // Only after the join, so the library is not released under a running stage.
    Patcher_release();
    std::lock_guard lock(m_configLock);
    // The folders go last, as callbacks needed them until the join. Without a configuration,
    // IsUnderConfiguredFolders refuses every path.
    m_config.reset();
}

bool Patcher::startThread(std::function<void()> func, ExceptionHandler exceptionHandler)
{
    m_isSubThreadMode.store(true);
    std::lock_guard lock(m_threadLock);
    // One thread at a time: a running one makes the start fail instead of queueing it.
    if (m_curThread && m_curThreadRunning.load())
        return false;
    // The earlier function has ended but its thread object is still joinable, and destroying it in
    // that state would terminate the program.
    if (m_curThread && m_curThread->joinable())
        m_curThread->join();
    // Set before the thread is created; set afterwards, it could overwrite the false of a function
    // that ended quickly and leave isBusy true for good.
    m_curThreadRunning.store(true);
    m_curThread = std::make_unique<std::thread>(
        [this, func = std::move(func), handler = std::move(exceptionHandler)]
        {
            try
            {
                func();
            }
            catch (...)
            {
                if (handler)
                    handler(std::current_exception());
            }
            // The last step, after the handler. Once isBusy turns false, the error code of a stage
            // is therefore final.
            m_curThreadRunning.store(false);
        });
    return true;
}

bool Patcher::startStage(std::function<std::int32_t()> stage, ExceptionHandler exceptionHandler)
{
    m_errCode.store(static_cast<std::int32_t>(ErrorCode::OK));
    // Each request gets a number, and a stage stores its result only while its number is the
    // latest. If stage 1 runs and request 2 is refused, the code becomes Fail; when stage 1 later
    // returns 0, it compares 2 with 1 and leaves the Fail in place.
    const std::uint64_t generation = ++m_stageGeneration;
    const bool started = startThread(
        [this, stage = std::move(stage), generation]
        {
            // Stays Fail unless the stage returns a value.
            std::int32_t result = static_cast<std::int32_t>(ErrorCode::Fail);
            try
            {
                result = stage();
            }
            catch (...)
            {
                // A stage that raises has failed.
                if (m_stageGeneration.load() == generation)
                    m_errCode.store(static_cast<std::int32_t>(ErrorCode::Fail));
                // Passed on so that startThread's catch hands it to the exception handler.
                throw;
            }
            if (m_stageGeneration.load() == generation)
                m_errCode.store(result);
        },
        std::move(exceptionHandler));
    // A refused start is the failure of the stage asked for; the running
    // stage's result no longer counts.
    if (!started)
        m_errCode.store(static_cast<std::int32_t>(ErrorCode::Fail));
    return started;
}

bool Patcher::startInitResource(ExceptionHandler exceptionHandler)
{
    return startStage([] { return Patcher_initresource(); }, std::move(exceptionHandler));
}

bool Patcher::startAutoUpdate(ExceptionHandler exceptionHandler)
{
    return startStage([] { return Patcher_autoupdate(); }, std::move(exceptionHandler));
}

bool Patcher::startFullcheck(ExceptionHandler exceptionHandler)
{
    return startStage([] { return Patcher_fullcheck(); }, std::move(exceptionHandler));
}

bool Patcher::startLocalUpdate(const std::string& localPackPath, ExceptionHandler exceptionHandler)
{
    // The lambda owns the converted string, so the pointer given to the library stays valid for
    // the whole stage, long after the caller's argument is gone.
    const std::u16string path = Utf16Codec::FromUtf8(localPackPath);
    return startStage([path] { return Patcher_localupdate(path.c_str(), 0.0, 1.0); },
                      std::move(exceptionHandler));
}

bool Patcher::startLocalSceneUpdate(const std::string& localPackPath, ExceptionHandler exceptionHandler)
{
    m_totalProgress.store(0.0);
    // Read on the calling thread, before the worker starts.
    const int layer = UpdateHost::Get().ResourcePackageLayer();
    const std::u16string path = Utf16Codec::FromUtf8(localPackPath);
    // A separate copy, because the original is moved into startStage and is used there for
    // exceptions, while this one reports result codes.
    ExceptionHandler handler = exceptionHandler;
    return startStage(
        [path, layer, handler]
        {
            const std::int32_t result = Patcher_localsceneupdate(path.c_str(), layer, 0.0, 1.0);
            // Unlike the other stages, any result but OK is also reported as an exception, Cancel
            // and Restart included. Code 1 arrives as the text "Fail", a code without a name, such
            // as 9, as "9". The handler runs on the stage thread before the error code is stored.
            if (result != static_cast<std::int32_t>(ErrorCode::OK) && handler)
            {
                const char* name = ErrorCodeName(result);
                handler(std::make_exception_ptr(
                    std::runtime_error(name != nullptr ? name : std::to_string(result))));
            }
            return result;
        },
        std::move(exceptionHandler));
}

bool Patcher::isBusy()
{
    std::lock_guard lock(m_threadLock);
    // An ended thread stays in m_curThread until the next start or Release, so the pointer alone
    // does not mean busy.
    return m_curThread && m_curThreadRunning.load();
}

bool Patcher::cancel()
{
    // Only requests the cancel and does not join the stage; isBusy tells when it has ended.
    Patcher_cancelOperation();
    return true;
}

std::string Patcher::getStatusText() const
{
    std::lock_guard lock(m_textLock);
    return m_statusText;
}

std::string Patcher::getErrorText() const
{
    std::lock_guard lock(m_textLock);
    return m_errorText;
}

int Patcher::getLocalVersionNumber() const
{
    const int local = loadLocalVersion();
    Ostrel::EngineLog::Log("patcher local version: " + std::to_string(local));
    // 0 stands for no local version, and the version packaged with the application is used
    // instead.
    if (local != 0)
        return local;
    const std::optional<std::string> text =
        StreamingAssetHelper::ReadFileText("res_base/res_base_version.xml");
    pugi::xml_document doc;
    // A missing or malformed file leaves the version at 0.
    if (!text || !doc.load_string(text->c_str()))
        return 0;
    // pugixml returns null handles for a missing root or attribute, and their value is an empty
    // text, so no check is needed in between. A text that is not accepted as a whole number gives
    // 0.
    const std::string value = doc.document_element().attribute("value").value();
    Ostrel::EngineLog::Log("res_base_version.xml value: " + value);
    return ParseWholeNumber<int>(value).value_or(0);
}

void Patcher::OverrideMessageBoxImpl(PopMessageBoxFactory factory)
{
    std::lock_guard lock(s_overrideLock);
    // An empty factory brings back the standard box, since PopMessageBoxCoroutine tests it before
    // use.
    m_overridePopMessageBoxImpl = std::move(factory);
}

// Any failure gives an empty text and size 0, never an exception. The size is set only once both
// the hash and the length are known.
std::string Patcher::CalcFileMd5AndSize(const std::string& path, std::int64_t& size)
{
    size = 0;
    try
    {
        std::string md5 = MD5Helper::CalcFileMD5(path);
        std::error_code ec;
        const auto length = std::filesystem::file_size(path, ec);
        if (ec)
            return {};
        size = static_cast<std::int64_t>(length);
        return md5;
    }
    catch (const std::exception&)
    {
        return {};
    }
}

std::string Patcher::CalcFileMd5(const std::string& path)
{
    std::int64_t size = 0;
    return CalcFileMd5AndSize(path, size);
}

UpdateMessageBox::MessageBoxResult Patcher::popMessageBox(const std::string& message,
                                                          UpdateMessageBox::MessageBoxType type)
{
    // The main thread cannot wait for a box it has to show itself.
    if (MainThreadTask::IsMainThread())
    {
        UpdateMessageBox::Show(message, type);
        return UpdateMessageBox::MessageBoxResult::None;
    }
    // Shared with the coroutine, so an answer written after this wait was given up still lands in
    // live memory.
    const auto holder = std::make_shared<ReturnTuple<UpdateMessageBox::MessageBoxResult>>();
    // Blocks the stage thread while the main thread runs the box. If the quit flag ends the wait
    // early, the holder's initial value is returned.
    MainThreadTask::RunUntilFinish(PopMessageBoxCoroutine(message, type, holder), &m_quitFlag);
    return holder->value_0;
}

// The message is taken by value: a coroutine can run on after its caller's string is gone.
Ostrel::Routine Patcher::PopMessageBoxCoroutine(std::string message, UpdateMessageBox::MessageBoxType type,
                                                UpdateMessageBox::ResultHolder holder)
{
    PopMessageBoxFactory factory;
    {
        // The factory is copied so that the lock is released before the coroutine suspends; held
        // across a yield, it would block OverrideMessageBoxImpl while the box is open.
        std::lock_guard lock(s_overrideLock);
        factory = m_overridePopMessageBoxImpl;
    }
    if (factory)
        co_yield factory(message, type, holder);
    else
        co_yield UpdateMessageBox::Pop(message, type, holder);
}

// Guards the callbacks that delete or write files, so that the native side can touch only the
// configured folders. Takes m_configLock itself, so callers must not hold it.
bool Patcher::IsUnderConfiguredFolders(const std::string& path, const char* what)
{
    std::lock_guard lock(m_configLock);
    if (m_config)
    {
        for (const KTString* folder : {&m_config->resBasePath, &m_config->resourcePath,
                                       &m_config->previewResourcePath, &m_config->cachePath})
        {
            // Folders that are unset or empty are skipped, as they give nothing to compare with.
            if (*folder && !(*folder)->empty() && IsPathStrictlyWithin(**folder, path))
                return true;
        }
    }
    Ostrel::EngineLog::LogWarning(std::string(what) +
                                  ": refused path outside the patcher's folders: " + path);
    return false;
}

void Patcher::forEachFile(const std::string& folder, void* userData, PatcherForEachFileFunc func)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // A missing or unreadable folder is not an error for the caller; the callback is simply not
    // called.
    fs::recursive_directory_iterator it(folder, ec);
    if (ec)
        return;
    const fs::path base(folder);
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec))
    {
        if (ec)
            return;
        std::error_code typeError;
        // Folders are walked into but not reported.
        if (!it->is_regular_file(typeError))
            continue;
        // Paths start with the folder as the caller wrote it: for "/data/res" and a file b.pak in
        // its subfolder a, the callback gets "/data/res/a/b.pak". The pointer is valid only during
        // the callback.
        const std::string path = (base / it->path().lexically_relative(base)).string();
        Patcher_forEachFile_callCallback(func, userData, path.c_str());
    }
}

void Patcher::deleteDirectory(const std::string& folder)
{
    if (!IsUnderConfiguredFolders(folder, "deleteDirectory"))
        return;
    std::error_code ec;
    // Errors are dropped; the native side gets no result from this callback.
    std::filesystem::remove_all(folder, ec);
}

bool Patcher::downloadFile(const std::string& url, const std::string& localPath, int timeout,
                           void* callbackParam, const DownloadFileCallback& callback)
{
    Ostrel::EngineLog::Log("downloadfile url:" + url + "   path:" + localPath);
    if (!IsUnderConfiguredFolders(localPath, "downloadFile"))
    {
        // A refused path is reported like a failed download, so the native side hears of it
        // through its error callback as well as the return value.
        Patcher_downloadFile_callOnRetError(callback.OnRetError, callbackParam, 4);
        return false;
    }
    WebClient client;
    // Zero and negative values select the default.
    client.m_timeout = timeout > 0 ? timeout : WebClient::kDefaultTimeoutMs;
    bool first = true;
    bool cancelled = false;
    std::exception_ptr failure;
    client.DownloadProgressChanged = [&](std::int64_t received, std::int64_t total)
    {
        // The total becomes known with the first progress report, so the start is announced from
        // there, and only once.
        if (first)
        {
            first = false;
            if (callback.OnFileStart != nullptr)
                Patcher_downloadFile_callOnFileStart(callback.OnFileStart, callbackParam, total);
        }
        // The native side cancels by returning false from its progress callback.
        if (callback.OnProgressChange != nullptr &&
            !Patcher_downloadFile_callOnProgressChange(callback.OnProgressChange, callbackParam, received))
            client.CancelAsync();
    };
    client.DownloadCompleted = [&](bool wasCancelled, std::exception_ptr error)
    {
        cancelled = wasCancelled;
        failure = error;
        if (!wasCancelled && !error && callback.OnFileDone != nullptr)
            Patcher_downloadFile_callOnFileDone(callback.OnFileDone, callbackParam);
    };
    try
    {
        client.DownloadFileAsync(url, localPath);
        // The event lambdas refer to locals of this function, so it must not return before the
        // client is done.
        while (!client.IsDone())
            std::this_thread::sleep_for(std::chrono::milliseconds(kPlainDownloadPollMs));
        // A cancel came from the native side itself, so no error callback is made.
        if (cancelled)
            return false;
        // Rethrown here so that errors of the running transfer and errors of starting it are
        // sorted by the same handlers below.
        if (failure)
            std::rethrow_exception(failure);
        return true;
    }
    catch (const DownloadNetworkError& error)
    {
        Ostrel::EngineLog::LogWarning("WebException occurs when downloading " + url + ": " + error.what());
        Patcher_downloadFile_callOnNetError(callback.OnNetError, callbackParam,
                                            static_cast<std::int32_t>(error.Status()), error.HttpStatus());
    }
    catch (const std::logic_error& error)
    {
        Ostrel::EngineLog::LogWarning("InvalidOperationException occurs when downloading " + url + ": " +
                                      error.what());
        Patcher_downloadFile_callOnRetError(callback.OnRetError, callbackParam, 4);
    }
    catch (const std::exception& error)
    {
        Ostrel::EngineLog::LogWarning("Exception occurs when downloading " + url + ": " + error.what());
        Patcher_downloadFile_callOnRetError(callback.OnRetError, callbackParam, 7);
    }
    return false;
}

bool Patcher::downloadFileResumable(const std::string& url, const std::string& localPath,
                                    const std::string& md5, void* callbackParam,
                                    const DownloadFileCallback& callback)
{
    if (!IsUnderConfiguredFolders(localPath, "downloadFileResumable"))
    {
        Patcher_downloadFile_callOnRetError(callback.OnRetError, callbackParam, 4);
        return false;
    }
    std::error_code ec;
    // A finished file is checked first and may save the download; one still in progress is left
    // for the downloader to continue.
    if (std::filesystem::exists(localPath, ec) && !Downloader::FileDownloader::IsFileInProgress(localPath))
    {
        Patcher_downloadFile_callOnVerifyStart(callback.OnVerifyStart, callbackParam);
        std::int64_t size = 0;
        if (MD5Helper::SameMd5(CalcFileMd5AndSize(localPath, size), md5))
        {
            // The native side expects start and done for a file, so both are called although
            // nothing is transferred.
            Patcher_downloadFile_callOnFileStart(callback.OnFileStart, callbackParam, size);
            Patcher_downloadFile_callOnFileDone(callback.OnFileDone, callbackParam);
            return true;
        }
        // The finished file is a wrong or outdated one and must go, or it would stand in the way
        // of a fresh download.
        std::filesystem::remove(localPath, ec);
    }
    const std::string fileName = std::filesystem::path(localPath).filename().string();
    // Each round is logged on its own. With kResumableAttempts at 3 the rounds would be 0, 1 and
    // 2, and after the third the test 2 + 1 >= 3 gives up.
    for (int attempt = 0;; ++attempt)
    {
        Ostrel::EngineLog::Log("download url: " + url + "    retry:" + std::to_string(attempt));
        VM::Velmora::LogStepLogReport(VM::VelmoraLog::STEP_PATCH_DOWNLOAD_BEGIN, fileName.c_str(), nullptr);
        std::int64_t totalSize = 0;
        std::int64_t downloadSize = 0;
        std::string ipAddress;
        int httpStatus = 0;
        const auto begin = std::chrono::system_clock::now();
        const RownloadFileResumableOnceRet ret = downloadFileResumableOnce(
            url, localPath, callbackParam, callback, totalSize, downloadSize, ipAddress, httpStatus);
        const auto end = std::chrono::system_clock::now();
        const bool success = ret == RownloadFileResumableOnceRet::OK;
        VM::VelmoraLog::LogGameUpdate(url, totalSize, downloadSize, begin, end, success, ipAddress,
                                      success ? std::string() : std::to_string(httpStatus));
        VM::Velmora::LogStepLogReport(VM::VelmoraLog::STEP_PATCH_DOWNLOAD_END, fileName.c_str(),
                                      success ? "success" : "failed");
        if (success)
            break;
        // Fail means the native side cancelled, so there is no further round; Retry continues
        // until the attempts are used up.
        if (ret == RownloadFileResumableOnceRet::Fail || attempt + 1 >= kResumableAttempts)
            return false;
    }
    // OnFileDone was already called when the transfer ended, so the outcome of this check reaches
    // the caller only through the return value.
    Patcher_downloadFile_callOnVerifyStart(callback.OnVerifyStart, callbackParam);
    if (MD5Helper::SameMd5(CalcFileMd5(localPath), md5))
        return true;
    // Removed so that a later call does not meet the bad file again. A mismatch is not retried
    // here.
    std::filesystem::remove(localPath, ec);
    Ostrel::EngineLog::Log("MD5 checked failed.");
    return false;
}

Patcher::RownloadFileResumableOnceRet
Patcher::downloadFileResumableOnce(const std::string& url, const std::string& localPath, void* callbackParam,
                                   const DownloadFileCallback& callback, std::int64_t& totalSize,
                                   std::int64_t& downloadSize, std::string& ipAddress, int& httpStatus)
{
    // Reset first, so the caller logs defined values even when the download throws before filling
    // them.
    totalSize = 0;
    downloadSize = 0;
    ipAddress.clear();
    httpStatus = 0;
    Downloader::FileDownloader downloader;
    downloader.SetTimeout(kResumableTimeoutMs);
    bool first = true;
    std::atomic<bool> cancelled{false};
    downloader.ProgressChanged.Add(
        [&](Downloader::FileDownloader& sender, const Downloader::DownloadEventArgs& e)
        {
            if (first)
            {
                first = false;
                if (callback.OnFileStart != nullptr)
                    Patcher_downloadFile_callOnFileStart(callback.OnFileStart, callbackParam,
                                                         e.totalFileSize);
            }
            if (callback.OnProgressChange != nullptr &&
                !Patcher_downloadFile_callOnProgressChange(callback.OnProgressChange, callbackParam,
                                                           e.currentFileSize))
            {
                // Remembered separately, because Download can also return normally after a cancel
                // and would then look like a success.
                cancelled.store(true);
                sender.Cancel();
            }
        });
    downloader.DownloadComplete.Add(
        [&](Downloader::FileDownloader&)
        {
            if (callback.OnFileDone != nullptr)
                Patcher_downloadFile_callOnFileDone(callback.OnFileDone, callbackParam);
        });
    try
    {
        downloader.Download(url, localPath, totalSize, downloadSize, ipAddress);
        return cancelled.load() ? RownloadFileResumableOnceRet::Fail : RownloadFileResumableOnceRet::OK;
    }
    catch (const DownloadNetworkError& error)
    {
        Ostrel::EngineLog::LogWarning("WebException occurs when downloading " + url + ": " + error.what());
        httpStatus = error.HttpStatus();
        // Connections often break while the application is suspended. Right after a resume the
        // native side is not told of the error and the attempt is just repeated.
        if (GameUpdateManager::IsProcessJustResumed())
            Ostrel::EngineLog::Log("downloadFileResumable retry because IsProcessJustResumed");
        else if (callback.OnNetError != nullptr)
            Patcher_downloadFile_callOnNetError(callback.OnNetError, callbackParam,
                                                static_cast<std::int32_t>(error.Status()), httpStatus);
    }
    catch (const Downloader::DownloadAccessError& error)
    {
        Ostrel::EngineLog::LogWarning("UnauthorizedAccessException occurs when downloading " + url + ": " +
                                      error.what());
        // The error callbacks run once per failed attempt, so one download can report several
        // errors before it succeeds or gives up.
        Patcher_downloadFile_callOnRetError(callback.OnRetError, callbackParam, 4);
    }
    catch (const ArgumentException& error)
    {
        Ostrel::EngineLog::LogWarning("UnauthorizedAccessException occurs when downloading " + url + ": " +
                                      error.what());
        Patcher_downloadFile_callOnRetError(callback.OnRetError, callbackParam, 4);
    }
    catch (const std::exception& error)
    {
        Ostrel::EngineLog::LogWarning("Exception occurs when downloading " + url + ": " + error.what());
        Patcher_downloadFile_callOnRetError(callback.OnRetError, callbackParam, 7);
    }
    // Reached after each caught exception. The caller decides whether another attempt is left.
    return RownloadFileResumableOnceRet::Retry;
}

} // namespace PatcherSpace
