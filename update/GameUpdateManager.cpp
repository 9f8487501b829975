// The start-up's client update: the stages in order, the shared status
// line, the error tip and the mobile-data confirmation.
#include "update/GameUpdateManager.h"

#include "platform/engine/Application.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Resources.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/EngineAssets.h"
#include "ui/GUIRoot.h"
#include "update/ObbHelper.h"
#include "update/ProgramUpdate.h"
#include "update/ResourceUpdate.h"
#include "update/UpdateHost.h"
#include "update/UpdateMessageBox.h"
#include "update/Velmora.h"
#include "util/MainThreadTask.h"
#include "util/StopGameCleaner.h"

namespace
{

constexpr const char* kVelmoraConfig = "config/velmora_config.xml";
constexpr const char* kStringTable = "launcher/stringtable";

// The last argument of the telemetry call is fixed at null here, so a step carries its code and at
// most one extra text, such as "ready" or "not ready" for the expansion files.
void ReportStep(const char* code, const char* extra1 = nullptr)
{
    VM::Velmora::LogStepLogReport(code, extra1, nullptr);
}

} // namespace

// UpdateRoutine calls these members without testing them, and an empty std::function throws when
// called. A caller of SetStages therefore has to fill each one, most simply by changing a copy of
// this set.
GameUpdateManager::Stages GameUpdateManager::Stages::Default()
{
    Stages stages;
    stages.createDirView = [](Ostrel::SceneObject* panel) -> std::shared_ptr<IUpdateView>
    { return ProgramUpdate::CreateDirRefreshView(panel); };
    stages.createResourceView = [](Ostrel::SceneObject* panel) -> std::shared_ptr<IUpdateView>
    { return ResourceUpdate::CreateResourceUpdateView(panel); };
    stages.dirInfo = [](std::shared_ptr<IUpdateView> view)
    { return ProgramUpdate::GetDirInfoCoroutine(std::move(view)); };
    stages.programUpdate = &ProgramUpdate::UpdateCoroutine;
    stages.obbReady = &ObbHelper::IsLocalFilesReady;
    stages.obbDownload = &ObbHelper::DownloadObbCoroutine;
    stages.resourceUpdate = &ResourceUpdate::NormalUpdateCoroutine;
    return stages;
}

GameUpdateManager& GameUpdateManager::Instance()
{
    // The function-local static registers the reset once per process, although the manager itself
    // may be made again after ClearStaticState.
    static const bool s_registered = StopGameCleaner::Register(&GameUpdateManager::ClearStaticState);
    (void)s_registered;
    // After a reset the next call builds a new manager, so a reference obtained earlier must not
    // be kept across ClearStaticState.
    if (!m_instance)
        m_instance = std::make_unique<GameUpdateManager>();
    return *m_instance;
}

GameUpdateManager::GameUpdateManager()
{
    // The cast gives null both for a missing resource and for one of another type; the table then
    // stays empty. The text is built from the byte range, so it needs no terminating zero.
    if (auto* table = dynamic_cast<Ostrel::GenericAsset*>(Ostrel::Resources::Load(kStringTable)))
        m_stringTable.LoadText(std::string(table->Bytes().begin(), table->Bytes().end()));
    // The hook is global and captures this, so it must not outlive the manager; the destructor
    // clears it.
    UpdateMessageBox::MessageLine = [this](const std::string& message) { OnSetMessage(message); };
}

GameUpdateManager::~GameUpdateManager()
{
    UpdateMessageBox::MessageLine = nullptr;
    // The log handler captures this as well. The id is still set here only when
    // DestroyBackgroundDialog has not run since the handler was added.
    if (m_logHandlerId)
        Ostrel::EngineLog::RemoveHandler(*m_logHandlerId);
}

std::string GameUpdateManager::GetString(const std::string& origin) const
{
    return m_stringTable[origin];
}

void GameUpdateManager::OnSetStatus(const std::string& status)
{
    m_currentStatus = status;
    RefreshStatusText();
}

void GameUpdateManager::OnSetProgress(const std::string& progress)
{
    m_currentProgress = progress;
    RefreshStatusText();
}

// Status and progress are kept while a message hides them, so setting an empty message brings them
// back.
void GameUpdateManager::OnSetMessage(const std::string& message)
{
    m_currentMessage = message;
    RefreshStatusText();
}

void GameUpdateManager::RefreshStatusText()
{
    Ostrel::SceneObject* dialog = m_gameUpdatebackgroundDialog.Get();
    if (dialog == nullptr)
        return;
    // With no message, status "Checking" and progress "40%" give "Checking", a line break and
    // "40%"; with the message "Retry?" only "Retry?" is shown.
    std::string text;
    if (!m_currentMessage.empty())
        text = m_currentMessage;
    else if (m_currentProgress.empty())
        text = m_currentStatus;
    else
        text = m_currentStatus + "\n" + m_currentProgress;
    UpdateDialogs::Get().SetChildText(*dialog, "InitTip/Txt_InitTip", text);
}

void GameUpdateManager::CreateBackgroundDialog()
{
    UpdateDialogs& dialogs = UpdateDialogs::Get();
    m_gameUpdatebackgroundDialog = Ostrel::Handle<Ostrel::SceneObject>(
        dialogs.InstantiateDialog("ui/prefab/UI_Update_Background", GUIRoot::GetOGUIRootObj()));
    // Texts set before the dialog existed were only stored, so they are written into it now.
    RefreshStatusText();
    if (Ostrel::SceneObject* background = m_gameUpdatebackgroundDialog.Get())
        m_gameEntryErrorTip = Ostrel::Handle<Ostrel::SceneObject>(
            dialogs.InstantiateDialog("ui/prefab/UI_EntryErrorTip", background));
    // The id guards against adding a second handler when the dialog is created again without a
    // destroy in between, which would process each log entry twice.
    if (!m_logHandlerId)
        m_logHandlerId = Ostrel::EngineLog::AddHandler(
            [this](const std::string& condition, const std::string& stackTrace, Ostrel::LogType type)
            { ProcessExceptionReport(condition, stackTrace, type); });
}

void GameUpdateManager::DestroyBackgroundDialog()
{
    // The tip was created under the background dialog, so the child goes before its parent.
    // Clearing each handle makes later status and tip updates do nothing.
    for (Ostrel::Handle<Ostrel::SceneObject>* dialog : {&m_gameEntryErrorTip, &m_gameUpdatebackgroundDialog})
    {
        if (Ostrel::SceneObject* obj = dialog->Get())
            Ostrel::Object::Destroy(obj);
        *dialog = {};
    }
    if (m_logHandlerId)
        Ostrel::EngineLog::RemoveHandler(*m_logHandlerId);
    // The empty id lets the next CreateBackgroundDialog add the handler again and keeps the
    // destructor from removing it twice.
    m_logHandlerId.reset();
}

void GameUpdateManager::ProcessExceptionReport(const std::string& condition, const std::string& stackTrace,
                                               Ostrel::LogType logType)
{
    // The host's filter is handed local copies; the type test and the tip below use them as the
    // filter leaves them. Without a host the entry is dropped.
    std::string text = condition;
    std::string trace = stackTrace;
    Ostrel::LogType type = logType;
    UpdateHost* host = UpdateHost::Find();
    if (host == nullptr || !host->PreprocessLog(text, trace, type))
        return;
    if (type == Ostrel::LogType::Error || type == Ostrel::LogType::Assert ||
        type == Ostrel::LogType::Exception)
        SetErrorTip("[error] " + text + ":\n" + trace);
}

void GameUpdateManager::SetErrorTip(const std::string& text)
{
    Ostrel::SceneObject* tip = m_gameEntryErrorTip.Get();
    const UpdateHost* host = UpdateHost::Find();
    if (tip != nullptr && host != nullptr && host->CreateConsole())
        UpdateDialogs::Get().SetChildText(*tip, "TipText", text);
}

void GameUpdateManager::ReportUpdateStart()
{
    const ProgramVersionInfo& versionInfo = ProgramUpdate::GetProgramCurrentVersionInfo();
    // Only the initialisation depends on the switch; the setters and step reports below are called
    // either way.
    if (ProgramUpdate::IsVelmoraEnabled())
        VM::Velmora::Init(kVelmoraConfig, Ostrel::Application::PersistentDataPath());
    VM::Velmora::SetDeviceModel(DeviceServices::DeviceModel());
    VM::Velmora::SetDeviceSystem(DeviceServices::OperatingSystem());
    VM::Velmora::SetClientVersion(versionInfo.descriptionName);
    VM::Velmora::SetClientVersion(std::to_string(PatcherSpace::Patcher::instance().getLocalVersionNumber()));
    VM::Velmora::LogDeviceActive(VM::VelmoraLog::STEP_DEVICE_ACTIVE, nullptr, nullptr);
    ReportStep(VM::VelmoraLog::STEP_RESOURCE_UPDATE_BEGIN);
}

// Each pass of the loop starts with the directory contact. A continue restarts from there, and a
// break goes to the common ending, which reports the end step and destroys the dialogs. The panel
// and both views are made once and serve all passes.
Ostrel::Routine GameUpdateManager::UpdateRoutine()
{
    UpdateHost& host = UpdateHost::Get();
    UpdateDialogs& dialogs = UpdateDialogs::Get();
    const Ostrel::Handle<Ostrel::SceneObject> panel(dialogs.CreateUpdatePanel("ui/prefab/UI_Update"));
    const std::shared_ptr<IUpdateView> dirView = m_stages.createDirView(panel.Get());
    const std::shared_ptr<IUpdateView> resourceView = m_stages.createResourceView(panel.Get());

    for (;;)
    {
        co_yield m_stages.dirInfo(dirView);

        const bool previewFlag = host.HasPreviewModeFlag();
        const bool previewMode = host.GetPreviewMode();
        if (previewFlag != previewMode)
        {
            Ostrel::EngineLog::Log(std::string("preview flag: ") + (previewFlag ? "True" : "False") +
                                   ", while preview mode: " + (previewMode ? "True" : "False") +
                                   ", will change preview flag and restart update");
            // The flag has to change before the restart, or the next pass would find the same
            // mismatch. For example, flag true with mode false stores false and contacts the
            // directory again. Nothing has been reported for this pass yet.
            host.SetPreviewModeFlagImmediate(previewMode);
            continue;
        }

        ReportUpdateStart();
        OnSetStatus("");
        // Tested after the directory contact, so an offline choice made during it still counts.
        // This way out skips the program, expansion file and resource stages.
        if (host.DevMode() || m_bOfflinePlay)
            break;

        // A new holder for each pass keeps a Retry of the previous pass from being read again.
        const auto programResult = std::make_shared<ProgramResult>();
        co_yield m_stages.programUpdate(panel.Get(), host.NoProgramUpdate(), programResult);
        OnSetStatus("");
        if (programResult->value_0 == ProgramUpdateRetcode::Retry)
            continue;
        // Skip does not end the update: the expansion files are still checked, and the resource
        // stage still runs, with its skip argument set.
        const bool skipResourceUpdate = programResult->value_0 == ProgramUpdateRetcode::Skip;
        ReportStep(VM::VelmoraLog::STEP_OBB_UPDATE_BEGIN);

        if (m_stages.obbReady())
        {
            ReportStep(VM::VelmoraLog::STEP_OBB_IS_READY, "ready");
        }
        else
        {
            ReportStep(VM::VelmoraLog::STEP_OBB_IS_READY, "not ready");
            co_yield m_stages.obbDownload(panel.Get());
        }
        ReportStep(VM::VelmoraLog::STEP_OBB_UPDATE_END);

        if (host.ShowPrologue())
        {
            // ResourceUpdateRoutine is not run on this path, so its closing event is sent to the
            // view from here.
            resourceView->OnUIEvent(UpdateViewEventType::AllFinish);
            break;
        }

        const auto resourceResult = std::make_shared<ResourceResult>();
        co_yield ResourceUpdateRoutine(skipResourceUpdate, resourceView, resourceResult);
        if (resourceResult->value_0 == ResourceUpdateRetcode::Retry)
            continue;
        break;
    }

    ReportStep(VM::VelmoraLog::STEP_RESOURCE_UPDATE_END);
    dialogs.DestroyAllDialogs();
    EngineAssets::UnloadUnusedAssets();
}

Ostrel::Routine GameUpdateManager::ResourceUpdateRoutine(bool bSkipResourceUpdate,
                                                         std::shared_ptr<IUpdateView> view,
                                                         std::shared_ptr<ResourceResult> updateResult)
{
    UpdateHost& host = UpdateHost::Get();
    view->OnUIEvent(UpdateViewEventType::Init);
    if (host.DevMode())
    {
        view->OnUIEvent(UpdateViewEventType::AllFinish);
        co_return;
    }
    // Either source is enough to skip: the host's switch or the caller's argument, which
    // UpdateRoutine sets from the program stage's result.
    if (host.IsNoResourceUpdate())
        bSkipResourceUpdate = true;
    co_yield m_stages.resourceUpdate(view, bSkipResourceUpdate, updateResult);
    OnSetStatus("");
    // On Retry the view gets no AllFinish, because UpdateRoutine goes round again and sends Init
    // to the same view.
    if (updateResult->value_0 != ResourceUpdateRetcode::Retry)
        view->OnUIEvent(UpdateViewEventType::AllFinish);
}

bool GameUpdateManager::NeedConfirmWirelessDownloading(bool& canDownload,
                                                       const MainThreadTask::Flag* cancelFlag)
{
    // One load serves both the test and the answer, so a store from another thread cannot fall
    // between them. A stored 1 gives canDownload true, a stored 0 false, and both return false
    // because there is nothing left to ask.
    const int stored = m_wirelessDownloadingConfirmed.load();
    if (stored != NoAnswer)
    {
        canDownload = stored == 1;
        return false;
    }
    // The reachability is the engine's, read on the main thread; the cell
    // outlives a wait that the runner's stop or the cancel flag cuts short
    // (then the device counts as off the carrier network).
    const auto reachability =
        std::make_shared<std::atomic<NetworkReachability>>(NetworkReachability::NotReachable);
    // The task holds its own share of the cell, so it can still write there if it runs after this
    // call has returned.
    MainThreadTask::RunUntilFinish(
        [reachability] { reachability->store(DeviceServices::InternetReachability()); }, cancelFlag);
    // canDownload is true even when a confirmation is needed, so callers must look at the return
    // value first: a carrier network gives true with true, other states give false with true.
    canDownload = true;
    return reachability->load() == NetworkReachability::ReachableViaCarrierDataNetwork;
}

void GameUpdateManager::SetConfirmWirelessDownloadingResult(bool canDownload)
{
    m_wirelessDownloadingConfirmed.store(canDownload ? 1 : 0);
}

Ostrel::Routine GameUpdateManager::ConfirmWirelessDownloadingEx(std::string promptMsg,
                                                                UpdateDialogs::MessageBoxType messageBoxType,
                                                                std::shared_ptr<ReturnTuple<bool>> result)
{
    bool canDownload = false;
    if (!NeedConfirmWirelessDownloading(canDownload, nullptr))
    {
        // Nothing to ask: the result is the stored answer, or true when the device is not on a
        // carrier network.
        result->value_0 = canDownload;
        co_return;
    }
    const auto answer = std::make_shared<UpdateDialogs::MessageBoxAnswer>();
    co_yield UpdateDialogs::Get().Pop(std::move(promptMsg), messageBoxType, answer);
    const bool confirmed = answer->value_0 == UpdateDialogs::MessageBoxResult::OK ||
                           answer->value_0 == UpdateDialogs::MessageBoxResult::YES;
    // A refusal leaves the stored value at NoAnswer, so the next call on a carrier network asks
    // again.
    if (confirmed)
        SetConfirmWirelessDownloadingResult(true);
    result->value_0 = confirmed;
}

// This is a plain function that hands on the other routine, so the prompt is looked up at the
// call. Without a translation the key itself is shown.
Ostrel::Routine GameUpdateManager::ConfirmWirelessDownloading(std::shared_ptr<ReturnTuple<bool>> result)
{
    return ConfirmWirelessDownloadingEx(GetString("confirm download via wireless network"),
                                        UpdateDialogs::MessageBoxType::OK, std::move(result));
}

bool GameUpdateManager::IsProcessJustResumed()
{
    return UpdateHost::Get().IsJustResumed();
}

void GameUpdateManager::ClearStaticState()
{
    // The destructor removes only the callbacks and not the scene objects, so the dialogs have to
    // be destroyed while the manager still holds their handles.
    if (m_instance)
        m_instance->DestroyBackgroundDialog();
    m_instance.reset();
}
