// The resource patcher's exported entries of the native companion library:
// the configuration, the stages, the queries, the registration of the host's
// reverse callbacks and the trampolines through which the host answers the
// patcher's download and listing callbacks. Texts to the patcher are
// zero-terminated UTF-16, texts from it zero-terminated UTF-8; bool is one
// byte. The stages run on the calling thread and return a PatcherErrorCode.
// The patch model is docs/patch-format.md.
#pragma once

#include <cstdint>

extern "C"
{
    // The configuration record: 156 bytes, little-endian, 64-bit text
    // addresses at offsets that are multiples of 4 (docs/patch-format.md).
    constexpr int kPatcherConfigRecordSize = 156;

    enum PatcherErrorCode : std::int32_t
    {
        PatcherOK = 0,
        PatcherFail = 1,
        PatcherCancel = 2,
        PatcherRestart = 3,
    };

    // The download callbacks the patcher hands to the host with each
    // download; 0 for a call it does not want (OnVerifyStart is always set).
    struct PatcherDownloadFileCallback
    {
        void (*OnFileStart)(void* callbackParam, std::int64_t totalSize);
        void (*OnFileDone)(void* callbackParam);
        bool (*OnProgressChange)(void* callbackParam, std::int64_t present);
        void (*OnVerifyStart)(void* callbackParam);
        void (*OnRetError)(void* callbackParam, std::int32_t errorCode);
        void (*OnNetError)(void* callbackParam, std::int32_t netStatus, std::int32_t httpStatus);
    };

    using PatcherForEachFileFunc = void (*)(void* userData, const char* path);

    using PatcherProgressCallback = void (*)(double value);
    using PatcherTextCallback = void (*)(const char* text);
    using PatcherForEachFileCallback = void (*)(const char* folder, void* userData,
                                                PatcherForEachFileFunc func);
    using PatcherDeleteDirectoryCallback = void (*)(const char* folder);
    using PatcherDownloadFileCallbackFunc = bool (*)(const char* url, const char* localPath,
                                                     std::int32_t timeout, void* callbackParam,
                                                     PatcherDownloadFileCallback callback);
    using PatcherDownloadFileResumableCallbackFunc = bool (*)(const char* url, const char* localPath,
                                                              const char* md5, void* callbackParam,
                                                              PatcherDownloadFileCallback callback);
    using PatcherPopMessageBoxCallback = std::int32_t (*)(const char* message, std::int32_t type);
    using PatcherNeedConfirmCallback = bool (*)(bool* canDownload);
    using PatcherSetConfirmResultCallback = void (*)(bool result);
    using PatcherIsSceneUsedCallback = bool (*)(const char* sceneId);
    using PatcherCopyResBaseFilesCallback = bool (*)();

    void Patcher_init(const std::uint8_t* record);
    void Patcher_cancelOperation();
    void Patcher_release();
    std::int32_t Patcher_getLocalVersion();
    // 0 when no version is installed.
    std::int32_t Patcher_loadLocalVersion();
    // -1 until a version list has been read.
    std::int32_t Patcher_getServerVersion();
    std::int32_t Patcher_getUpdateStage();
    std::int64_t Patcher_getUpdateTotalSize();
    bool Patcher_isPreviewBaseResourceReady();

    std::int32_t Patcher_initresource();
    std::int32_t Patcher_autoupdate();
    std::int32_t Patcher_fullcheck();
    std::int32_t Patcher_localupdate(const char16_t* packPath, double progressBegin, double progressEnd);
    std::int32_t Patcher_localsceneupdate(const char16_t* packPath, std::int32_t packageLayer,
                                          double progressBegin, double progressEnd);

    void Patcher_init_setTotalProgress(PatcherProgressCallback callback);
    void Patcher_init_setCurrentProgress(PatcherProgressCallback callback);
    void Patcher_init_setStatusText(PatcherTextCallback callback);
    void Patcher_init_setErrorText(PatcherTextCallback callback);
    void Patcher_init_forEachFile(PatcherForEachFileCallback callback);
    void Patcher_init_deleteDirectory(PatcherDeleteDirectoryCallback callback);
    void Patcher_init_downloadFile(PatcherDownloadFileCallbackFunc callback);
    void Patcher_init_downloadFileResumable(PatcherDownloadFileResumableCallbackFunc callback);
    void Patcher_init_popMessageBox(PatcherPopMessageBoxCallback callback);
    void Patcher_init_needConfirmWirelessDownloading(PatcherNeedConfirmCallback callback);
    void Patcher_init_setConfirmWirelessDownloadingResult(PatcherSetConfirmResultCallback callback);
    void Patcher_init_IsSceneUsed(PatcherIsSceneUsedCallback callback);
    void Patcher_init_copyResBaseFiles(PatcherCopyResBaseFilesCallback callback);

    void Patcher_forEachFile_callCallback(PatcherForEachFileFunc func, void* userData, const char* path);
    void Patcher_downloadFile_callOnFileStart(void (*func)(void*, std::int64_t), void* callbackParam,
                                              std::int64_t totalSize);
    void Patcher_downloadFile_callOnFileDone(void (*func)(void*), void* callbackParam);
    bool Patcher_downloadFile_callOnProgressChange(bool (*func)(void*, std::int64_t), void* callbackParam,
                                                   std::int64_t present);
    void Patcher_downloadFile_callOnVerifyStart(void (*func)(void*), void* callbackParam);
    void Patcher_downloadFile_callOnRetError(void (*func)(void*, std::int32_t), void* callbackParam,
                                             std::int32_t errorCode);
    void Patcher_downloadFile_callOnNetError(void (*func)(void*, std::int32_t, std::int32_t),
                                             void* callbackParam, std::int32_t netStatus,
                                             std::int32_t httpStatus);
}
