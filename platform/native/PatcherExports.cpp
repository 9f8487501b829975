// The exported patcher entries over the process-wide PatcherEngine.
#include "platform/native/PatcherExports.h"

#include "platform/base/Utf16Codec.h"
#include "platform/native/NativeLog.h"
#include "platform/native/PatcherEngine.h"

namespace
{

// Gives every entry that needs the patcher the same process-wide engine, so a callback registered
// through one entry is there for a stage started through another. The entries keep no state of
// their own; the trampolines at the end do not use the engine at all and work only with the
// function pointer they are given.
PatcherEngine& Engine()
{
    return PatcherEngine::Instance();
}

} // namespace

extern "C"
{

    void Patcher_init(const std::uint8_t* record)
    {
        // A null record is logged and dropped before anything reaches the engine, so the
        // configuration given earlier stays in force. Read gets no length, so the caller must pass
        // a full record of kPatcherConfigRecordSize bytes.
        if (record == nullptr)
        {
            NativeLogWarning("Patcher_init: no configuration record");
            return;
        }
        Engine().Init(PatcherNativeConfig::Read(record));
    }

    // Only raises an atomic flag and returns at once; it does not wait for a running stage, whose
    // return value is what tells the host that it has ended.
    void Patcher_cancelOperation()
    {
        Engine().Cancel();
    }

    void Patcher_release()
    {
        Engine().Release();
    }

    std::int32_t Patcher_getLocalVersion()
    {
        return Engine().GetLocalVersion();
    }

    std::int32_t Patcher_loadLocalVersion()
    {
        return Engine().LoadLocalVersion();
    }

    // A plain atomic load without the engine's mutex, like the stage and total size queries below,
    // so the host can poll it from another thread while a stage runs.
    std::int32_t Patcher_getServerVersion()
    {
        return Engine().ServerVersion();
    }

    std::int32_t Patcher_getUpdateStage()
    {
        return Engine().UpdateStage();
    }

    std::int64_t Patcher_getUpdateTotalSize()
    {
        return Engine().UpdateTotalSize();
    }

    bool Patcher_isPreviewBaseResourceReady()
    {
        return Engine().IsPreviewBaseResourceReady();
    }

    std::int32_t Patcher_initresource()
    {
        return Engine().InitResource();
    }

    std::int32_t Patcher_autoupdate()
    {
        return Engine().AutoUpdate();
    }

    std::int32_t Patcher_fullcheck()
    {
        return Engine().FullCheck();
    }

    std::int32_t Patcher_localupdate(const char16_t* packPath, double progressBegin, double progressEnd)
    {
        // The converted UTF-8 text is a temporary that lives until the call returns, which covers
        // the whole stage. The two progress bounds go through unchanged.
        return Engine().LocalUpdate(Utf16Codec::ToUtf8(packPath), progressBegin, progressEnd);
    }

    std::int32_t Patcher_localsceneupdate(const char16_t* packPath, std::int32_t /*packageLayer*/,
                                          double progressBegin, double progressEnd)
    {
        // Packs install into the resource folder, which is the resource package
        // layer; a scene pack is a local update pack.
        return Engine().LocalSceneUpdate(Utf16Codec::ToUtf8(packPath), progressBegin, progressEnd);
    }

    // Like the other registration entries, this swaps one atomic pointer and calls nothing.
    // Passing null puts the slot back to its unregistered state; a registered function must stay
    // callable for as long as a stage may use it.
    void Patcher_init_setTotalProgress(PatcherProgressCallback callback)
    {
        Engine().Callbacks().setTotalProgress.store(callback);
    }

    void Patcher_init_setCurrentProgress(PatcherProgressCallback callback)
    {
        Engine().Callbacks().setCurrentProgress.store(callback);
    }

    void Patcher_init_setStatusText(PatcherTextCallback callback)
    {
        Engine().Callbacks().setStatusText.store(callback);
    }

    void Patcher_init_setErrorText(PatcherTextCallback callback)
    {
        Engine().Callbacks().setErrorText.store(callback);
    }

    void Patcher_init_forEachFile(PatcherForEachFileCallback callback)
    {
        Engine().Callbacks().forEachFile.store(callback);
    }

    void Patcher_init_deleteDirectory(PatcherDeleteDirectoryCallback callback)
    {
        Engine().Callbacks().deleteDirectory.store(callback);
    }

    void Patcher_init_downloadFile(PatcherDownloadFileCallbackFunc callback)
    {
        Engine().Callbacks().downloadFile.store(callback);
    }

    // Kept in a slot of its own: this form takes an MD5 text where the plain download takes a
    // timeout, so registering one neither replaces nor stands in for the other.
    void Patcher_init_downloadFileResumable(PatcherDownloadFileResumableCallbackFunc callback)
    {
        Engine().Callbacks().downloadFileResumable.store(callback);
    }

    void Patcher_init_popMessageBox(PatcherPopMessageBoxCallback callback)
    {
        Engine().Callbacks().popMessageBox.store(callback);
    }

    void Patcher_init_needConfirmWirelessDownloading(PatcherNeedConfirmCallback callback)
    {
        Engine().Callbacks().needConfirmWirelessDownloading.store(callback);
    }

    void Patcher_init_setConfirmWirelessDownloadingResult(PatcherSetConfirmResultCallback callback)
    {
        Engine().Callbacks().setConfirmWirelessDownloadingResult.store(callback);
    }

    void Patcher_init_IsSceneUsed(PatcherIsSceneUsedCallback callback)
    {
        Engine().Callbacks().IsSceneUsed.store(callback);
    }

    void Patcher_init_copyResBaseFiles(PatcherCopyResBaseFilesCallback callback)
    {
        Engine().Callbacks().copyResBaseFiles.store(callback);
    }

    // The host calls this for each path with the func and userData it received in its forEachFile
    // callback. userData is handed back untouched.
    void Patcher_forEachFile_callCallback(PatcherForEachFileFunc func, void* userData, const char* path)
    {
        if (func != nullptr)
            func(userData, path);
    }

    // The host passes a function pointer from the PatcherDownloadFileCallback it was given, with
    // that download's callbackParam. Fields there may be null, and the test here lets the host
    // forward every event without checking first.
    void Patcher_downloadFile_callOnFileStart(void (*func)(void*, std::int64_t), void* callbackParam,
                                              std::int64_t totalSize)
    {
        if (func != nullptr)
            func(callbackParam, totalSize);
    }

    void Patcher_downloadFile_callOnFileDone(void (*func)(void*), void* callbackParam)
    {
        if (func != nullptr)
            func(callbackParam);
    }

    bool Patcher_downloadFile_callOnProgressChange(bool (*func)(void*, std::int64_t), void* callbackParam,
                                                   std::int64_t present)
    {
        // The one trampoline with an answer: a null function counts as true, so a download without
        // a progress handler looks to the host like one whose handler returned true.
        return func == nullptr || func(callbackParam, present);
    }

    void Patcher_downloadFile_callOnVerifyStart(void (*func)(void*), void* callbackParam)
    {
        if (func != nullptr)
            func(callbackParam);
    }

    void Patcher_downloadFile_callOnRetError(void (*func)(void*, std::int32_t), void* callbackParam,
                                             std::int32_t errorCode)
    {
        if (func != nullptr)
            func(callbackParam, errorCode);
    }

    void Patcher_downloadFile_callOnNetError(void (*func)(void*, std::int32_t, std::int32_t),
                                             void* callbackParam, std::int32_t netStatus,
                                             std::int32_t httpStatus)
    {
        // Both statuses have the same type, so the compiler would not notice a swap: the network
        // status goes first, the HTTP status second.
        if (func != nullptr)
            func(callbackParam, netStatus, httpStatus);
    }

} // extern "C"
