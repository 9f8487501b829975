// GameUpdateManager: the one manager that brings the client up to date at
// start-up. Its update routine runs the stages in order (the directory
// contact and the version description, the program, the expansion files,
// the resources), going back to the directory contact when the preview flag
// disagrees with the preview mode or a stage asks for a retry, and reports
// each stage to telemetry. It owns what the stages share: the status line of
// the background dialog, the error tip, the offline flag, the minimum
// resource version, the mobile-data confirmation and the update text table
// "launcher/stringtable" (read when the manager is made; empty when the
// resource is missing). While it lives the message boxes' message line
// (UpdateMessageBox::MessageLine) is its OnSetMessage. Its reset, registered
// with StopGameCleaner, destroys the background dialog and the error tip and
// forgets the instance.
//
// Main thread only, except NeedConfirmWirelessDownloading and
// SetConfirmWirelessDownloadingResult, which any thread may call: the stored
// answer is one atomic value and the network reachability is read on the
// main thread (the calling thread waits for it).
#pragma once

#include "platform/engine/EngineLog.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneObject.h"
#include "update/Patcher.h"
#include "update/StringTable.h"
#include "update/UpdateDialogs.h"
#include "update/UpdateRetcodes.h"
#include "util/MainThreadTask.h"
#include "util/ReturnTuple.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class GameUpdateManager
{
public:
    // The events an update view is sent.
    enum class UpdateViewEventType
    {
        Init = 0,
        Refresh = 1,
        StageStart = 2,
        StageFinish = 3,
        AllFinish = 4,
        DirRefreshStart = 5,
        DirRefreshFinish = 6,
    };

    // What a stage shows its progress and questions on.
    class IUpdateView
    {
    public:
        virtual ~IUpdateView() = default;
        virtual void OnUIEvent(UpdateViewEventType e) = 0;
        // Shows a message box; the routine ends when it is answered, with the
        // answer in result.
        virtual Ostrel::Routine PopMessageBox(std::string message, UpdateDialogs::MessageBoxType type,
                                              std::shared_ptr<UpdateDialogs::MessageBoxAnswer> result) = 0;
    };

    using ProgramResult = ReturnTuple<ProgramUpdateRetcode>;
    using ResourceResult = ReturnTuple<ResourceUpdateRetcode>;

    // The stages the update routine runs; by default the real ones, set
    // apart so that a test can put recorded stand-ins in their place.
    struct Stages
    {
        std::function<std::shared_ptr<IUpdateView>(Ostrel::SceneObject* panel)> createDirView;
        std::function<std::shared_ptr<IUpdateView>(Ostrel::SceneObject* panel)> createResourceView;
        // The directory contact, with the preview mode of the flag file.
        std::function<Ostrel::Routine(std::shared_ptr<IUpdateView> view)> dirInfo;
        std::function<Ostrel::Routine(Ostrel::SceneObject* panel, bool skip,
                                      std::shared_ptr<ProgramResult> result)>
            programUpdate;
        std::function<bool()> obbReady;
        std::function<Ostrel::Routine(Ostrel::SceneObject* panel)> obbDownload;
        std::function<Ostrel::Routine(std::shared_ptr<IUpdateView> view, bool skip,
                                      std::shared_ptr<ResourceResult> result)>
            resourceUpdate;

        static Stages Default();
    };

    // The manager, made on first use.
    static GameUpdateManager& Instance();
    GameUpdateManager();
    ~GameUpdateManager();
    GameUpdateManager(const GameUpdateManager&) = delete;
    GameUpdateManager& operator=(const GameUpdateManager&) = delete;

    // The translation of origin in the update text table, or origin.
    std::string GetString(const std::string& origin) const;
    const PatcherSpace::StringTable& GetStringTable() const { return m_stringTable; }

    // Store the text and refresh the status line.
    void OnSetStatus(const std::string& status);
    void OnSetProgress(const std::string& progress);
    void OnSetMessage(const std::string& message);
    // The message when there is one, else the status, with the progress on
    // a second line when there is one, in "InitTip/Txt_InitTip" of the
    // background dialog; nothing without the dialog.
    void RefreshStatusText();
    const std::string& CurrentStatus() const { return m_currentStatus; }
    const std::string& CurrentProgress() const { return m_currentProgress; }
    const std::string& CurrentMessage() const { return m_currentMessage; }

    // "ui/prefab/UI_Update_Background" under the UI root, the error tip
    // "ui/prefab/UI_EntryErrorTip" under it, and the engine log handler that
    // feeds the tip. Destroy removes all three.
    void CreateBackgroundDialog();
    void DestroyBackgroundDialog();
    Ostrel::SceneObject* GetBackgroundDialog() const { return m_gameUpdatebackgroundDialog.Get(); }
    Ostrel::SceneObject* GetErrorTip() const { return m_gameEntryErrorTip.Get(); }
    // The engine log handler: errors, asserts and exceptions that pass the
    // host's filter become the error tip "[error] condition:\nstackTrace".
    void ProcessExceptionReport(const std::string& condition, const std::string& stackTrace,
                                Ostrel::LogType logType);
    // Writes text into "TipText" of the error tip, only with the console
    // switch on and the tip standing.
    void SetErrorTip(const std::string& text);

    PatcherSpace::Patcher::VersionInfo MinimumResourceVersion() const { return m_minimumResourceVersion; }
    void SetMinimumResourceVersion(PatcherSpace::Patcher::VersionInfo version)
    {
        m_minimumResourceVersion = version;
    }
    bool bOfflinePlay() const { return m_bOfflinePlay; }
    void SetbOfflinePlay(bool offline) { m_bOfflinePlay = offline; }

    // The start-up update, one step per frame.
    Ostrel::Routine UpdateRoutine();
    // The resource stage with a given view; the result holder keeps what
    // the caller put in it in development mode.
    Ostrel::Routine ResourceUpdateRoutine(bool bSkipResourceUpdate, std::shared_ptr<IUpdateView> view,
                                          std::shared_ptr<ResourceResult> updateResult);

    // Without a stored answer: true (and canDownload true) when the device
    // reaches the network through a carrier's data network. With one: false
    // and canDownload the answer. Any thread; off the main thread the wait
    // for the main thread ends when cancelFlag (may be null) is set, with
    // false and canDownload true.
    bool NeedConfirmWirelessDownloading(bool& canDownload, const MainThreadTask::Flag* cancelFlag = nullptr);
    // Stores the answer. Any thread.
    void SetConfirmWirelessDownloadingResult(bool canDownload);
    // Asks with promptMsg when a confirmation is needed; OK or YES is stored
    // and gives true, any other answer gives false and is not stored.
    Ostrel::Routine ConfirmWirelessDownloadingEx(std::string promptMsg,
                                                 UpdateDialogs::MessageBoxType messageBoxType,
                                                 std::shared_ptr<ReturnTuple<bool>> result);
    // The same with "confirm download via wireless network" and an OK box.
    Ostrel::Routine ConfirmWirelessDownloading(std::shared_ptr<ReturnTuple<bool>> result);

    static bool IsProcessJustResumed();

    const Stages& GetStages() const { return m_stages; }
    void SetStages(Stages stages) { m_stages = std::move(stages); }

    static void ClearStaticState();

    Ostrel::Handle<Ostrel::SceneObject> m_gameUpdatebackgroundDialog;
    Ostrel::Handle<Ostrel::SceneObject> m_gameEntryErrorTip;

private:
    static constexpr int NoAnswer = -1;

    // Telemetry at the start of the update proper (step "20233").
    void ReportUpdateStart();

    PatcherSpace::StringTable m_stringTable;
    std::string m_currentStatus;
    std::string m_currentProgress;
    std::string m_currentMessage;
    PatcherSpace::Patcher::VersionInfo m_minimumResourceVersion;
    bool m_bOfflinePlay = false;
    // NoAnswer, 0 (refused) or 1 (confirmed), read and replaced whole.
    std::atomic<int> m_wirelessDownloadingConfirmed{NoAnswer};
    std::optional<int> m_logHandlerId;
    Stages m_stages = Stages::Default();

    static inline std::unique_ptr<GameUpdateManager> m_instance;
};
