// PatcherEngine: the resource patcher behind the Patcher_* entries, in the
// patch model of docs/patch-format.md. It keeps a copy of the last
// configuration and the host's reverse callbacks; its stages run on the
// calling thread, report progress and texts through the callbacks, fetch
// packs through the host's resumable download, check their size and MD5,
// and install them into the resource folder by temporary name and rename,
// then record the new version. Paths of the version list that would leave
// the configured folders are refused.
//
// Threads: the configuration and the callbacks may be set while no stage
// runs; the queries and Cancel may come from any thread.
#pragma once

#include "platform/native/PatchVersionList.h"
#include "platform/native/PatcherConfigRecord.h"
#include "platform/native/PatcherExports.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

enum class PatcherStage : std::int32_t
{
    None = 0,
    CheckLocalVersion = 1,
    CheckServerVersion = 2,
    Update = 3,
    Defrag = 4,
};

// The host's reverse callbacks as registered; each null until registered.
struct PatcherCallbacks
{
    std::atomic<PatcherProgressCallback> setTotalProgress{nullptr};
    std::atomic<PatcherProgressCallback> setCurrentProgress{nullptr};
    std::atomic<PatcherTextCallback> setStatusText{nullptr};
    std::atomic<PatcherTextCallback> setErrorText{nullptr};
    std::atomic<PatcherForEachFileCallback> forEachFile{nullptr};
    std::atomic<PatcherDeleteDirectoryCallback> deleteDirectory{nullptr};
    std::atomic<PatcherDownloadFileCallbackFunc> downloadFile{nullptr};
    std::atomic<PatcherDownloadFileResumableCallbackFunc> downloadFileResumable{nullptr};
    std::atomic<PatcherPopMessageBoxCallback> popMessageBox{nullptr};
    std::atomic<PatcherNeedConfirmCallback> needConfirmWirelessDownloading{nullptr};
    std::atomic<PatcherSetConfirmResultCallback> setConfirmWirelessDownloadingResult{nullptr};
    std::atomic<PatcherIsSceneUsedCallback> IsSceneUsed{nullptr};
    std::atomic<PatcherCopyResBaseFilesCallback> copyResBaseFiles{nullptr};
};

class PatcherEngine
{
public:
    // Where the installed version and packs are recorded, below the
    // resource folder.
    static constexpr const char* kStateFile = "patcher/res_version.txt";
    // The version list below <address>/<project>/ when the configuration
    // brings none.
    static constexpr const char* kVersionListName = "version.txt";
    // The suffix of a pack being installed.
    static constexpr const char* kInstallSuffix = ".kttmp";
    // The suffix of an installed pack kept until the install of its
    // replacement is over.
    static constexpr const char* kReplacedSuffix = ".ktold";
    static constexpr std::int32_t kVersionListTimeoutMs = 10000;
    // The message-box type and answer numbers the host shares.
    static constexpr std::int32_t kMessageBoxOkCancel = 3;
    static constexpr std::int32_t kMessageBoxResultOk = 1;

    // A stage's replacement for the tests' scripted mode: called with the
    // stage's name ("initresource", "autoupdate", "fullcheck",
    // "localupdate", "localsceneupdate"), it returns the stage's code.
    using StageScript = std::function<std::int32_t(const std::string& stage)>;

    static PatcherEngine& Instance();

    PatcherCallbacks& Callbacks() { return m_callbacks; }

    void Init(PatcherNativeConfig config);
    void Release();
    void Cancel() { m_cancel.store(true); }

    std::int32_t GetLocalVersion();
    std::int32_t LoadLocalVersion();
    std::int32_t ServerVersion() const { return m_serverVersion.load(); }
    std::int32_t UpdateStage() const { return m_stage.load(); }
    std::int64_t UpdateTotalSize() const { return m_totalSize.load(); }
    bool IsPreviewBaseResourceReady();

    std::int32_t RunStage(const std::string& name, const std::function<std::int32_t()>& body);
    std::int32_t InitResource();
    std::int32_t AutoUpdate();
    std::int32_t FullCheck();
    // A local update pack: a folder laid out as a project folder of the
    // update server (version.txt and <version>/<path>).
    std::int32_t LocalUpdate(const std::string& packPath, double progressBegin, double progressEnd);
    // The same for a scene pack, as the stage "localsceneupdate".
    std::int32_t LocalSceneUpdate(const std::string& packPath, double progressBegin, double progressEnd);

    void SetStageScript(StageScript script);
    // The configuration last given (tests).
    PatcherNativeConfig Config();

private:
    struct StageContext;

    PatcherEngine() = default;
    StageContext MakeContext();
    std::int32_t Apply(StageContext& context, const PatchVersionList& list, int localVersion);
    bool ObtainRemoteList(StageContext& context, PatchVersionList& list);
    bool FetchRemote(StageContext& context, const PatchFileOfVersion& file, const std::string& dest,
                     const std::function<void(std::int64_t)>& onBytes);
    // False when the host asks for a confirmation of the download over
    // mobile data and the user declines.
    bool ConfirmDownload(std::int64_t totalSize);
    std::int32_t Failed(const std::string& error);
    void Status(const std::string& text);
    void Progress(double total, double current);
    void RemoveLeftoverInstalls(const std::string& root);
    std::int32_t LocalPackUpdate(const char* stageName, const std::string& packPath, double progressBegin,
                                 double progressEnd);

    std::mutex m_mutex;
    PatcherNativeConfig m_config;
    StageScript m_script;
    PatcherCallbacks m_callbacks;
    std::atomic<bool> m_cancel{false};
    std::atomic<std::int32_t> m_serverVersion{-1};
    std::atomic<std::int32_t> m_stage{0};
    std::atomic<std::int64_t> m_totalSize{0};
};
