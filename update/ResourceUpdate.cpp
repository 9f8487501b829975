// The resource stage: the patcher's configuration, its two stages polled
// frame by frame, and the update views of the panel and of the scripts.
#include "update/ResourceUpdate.h"

#include "luabridge/LuaDLL.h"
#include "luabridge/LuaRegistryRef.h"
#include "luabridge/LuaState.h"
#include "net/vexo/DirClient.h"
#include "platform/base/SaturatingCast.h"
#include "platform/engine/Assets.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Resources.h"
#include "resources/StreamingAssetHelper.h"
#include "update/PlatformConfig.h"
#include "update/ProgramUpdate.h"
#include "update/UIPanelUpdate.h"
#include "update/UpdateHost.h"
#include "update/UpdateStop.h"
#include "update/UseScenePack.h"
#include "util/DialogReport.h"
#include "util/PathCombine.h"
#include "util/WholeNumber.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace
{

using PatcherSpace::Patcher;
using PatcherSpace::PatcherConfig;
using EventType = GameUpdateManager::UpdateViewEventType;

// The three bytes are the UTF-8 encoding of the byte order mark U+FEFF.
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

// Gives the text of the string table resource with exactly one byte order mark added when it lacks
// one. If the resource does not load or is not a GenericAsset, the cast gives null, the text stays
// empty and the result is the three mark bytes alone.
std::string StringTableContent()
{
    std::string text;
    if (auto* table = dynamic_cast<Ostrel::GenericAsset*>(
            Ostrel::Resources::Load(ResourceUpdate::GetStringTableFilePath())))
        text.assign(table->Bytes().begin(), table->Bytes().end());
    // Testing first keeps a table that already starts with the mark from getting a second one.
    if (!text.starts_with(kByteOrderMark))
        text.insert(0, kByteOrderMark);
    return text;
}

// Fills exactly MAX_ADDRESS_COUNT slots, in the order given. Unused slots get an empty text and
// addresses beyond the maximum are dropped: with a maximum of 4, two addresses would give those
// two and then two empty slots.
void SetAddresses(PatcherConfig& config, const std::vector<std::string>& addresses)
{
    std::vector<PatcherConfig::Address> slots;
    for (int i = 0; i < PatcherConfig::MAX_ADDRESS_COUNT; ++i)
        slots.push_back(
            {MakeKTString(i < static_cast<int>(addresses.size()) ? addresses[i] : std::string())});
    config.addressArray = std::move(slots);
}

// Reads an attribute the update cannot do without. A missing one throws, while one that is present
// but empty passes and returns "".
std::string RequireResourceUpdateAttribute(pugi::xml_node element, const char* name)
{
    const pugi::xml_attribute attribute = element.attribute(name);
    if (!attribute)
        throw std::runtime_error(std::string("version.xml: <resource_update> has no attribute ") + name);
    return attribute.value();
}

} // namespace

// ---- The configuration ----

void ResourceUpdate::FillCommonConfig(bool previewMode, bool switchToPreview, PatcherConfig& config)
{
    const UpdateHost& host = UpdateHost::Get();
    // The patcher's resource folder; CachePath builds on the same AssetPath call, so the cache
    // lies directly below this folder.
    const std::string resourcePath = host.AssetPath(false, false);
    config.minimumVersion = GameUpdateManager::Instance().MinimumResourceVersion();
    config.resourcePath = MakeKTString(resourcePath);
    config.previewResourcePath = MakeKTString(host.AssetPath(false, true));
    config.stringTableContent = MakeKTString(StringTableContent());
    config.emptyBaseRes = host.EmptyBaseRes();
    config.resBasePath = MakeKTString(ProgramUpdate::GetActiveResBasePath(false));
    config.resBaseVersion.ver = ProgramUpdate::GetActiveResBaseVersion(false);
    config.resBaseCanDowngrade = ProgramUpdate::GetResBaseCanDowngrade();
    config.cachePath = MakeKTString(CachePath());
    // When the directory client has no version list the patcher gets an empty text, so a missing
    // list does not stop the configuration from being filled.
    config.newVersionFromDirInfo = MakeKTString(VEXO::DirClient::GetVersionList().value_or(""));
    config.previewMode = previewMode;
    config.switchToPreview = switchToPreview;
    config.isEvaluation = host.IsEvaluation();
    config.isPrologue = host.ShowPrologue();
    config.isScenePackSupport = UseScenePack::IsScenePackSupport();
}

// Builds the full configuration in two parts: the shared values from FillCommonConfig, then the
// pack settings and addresses of the version description.
void ResourceUpdate::FillPatcherConfig(bool previewMode, bool switchToPreview, PatcherConfig& config)
{
    const pugi::xml_node element = PlatformConfig::GetResourceUpdateConfig();
    if (!element)
        throw std::runtime_error("version.xml: no <resource_update> element");
    // The three attributes are read before config is written, so a missing one throws while the
    // caller's configuration is still unchanged.
    const std::string packprefix = RequireResourceUpdateAttribute(element, "packprefix");
    const std::string packext = RequireResourceUpdateAttribute(element, "packext");
    const std::string project = RequireResourceUpdateAttribute(element, "project");
    FillCommonConfig(previewMode, switchToPreview, config);
    config.packprefix = MakeKTString(packprefix);
    config.packext = MakeKTString(packext);
    config.project = MakeKTString(project);
    SetAddresses(config, GetUpdateAddresses());
}

// Stands in for FillPatcherConfig when there is no resource_update element: it does not ask for
// one and so does not throw for its absence. Fixed pack texts take the place of the attributes.
void ResourceUpdate::FakeFillPatcherConfig(bool previewMode, bool switchToPreview, PatcherConfig& config)
{
    FillCommonConfig(previewMode, switchToPreview, config);
    config.packprefix = MakeKTString("talmek");
    config.packext = MakeKTString(".tazp");
    config.project = MakeKTString("project");
    // An empty list still writes the full number of slots, each with an empty text.
    SetAddresses(config, {});
    Ostrel::EngineLog::Log("fakeFillPackConfig finish");
}

// Needs no check for a missing element, because pugixml gives an empty child range for a null
// node.
std::vector<std::string> ResourceUpdate::GetUpdateAddresses()
{
    std::vector<std::string> addresses;
    for (const pugi::xml_node child : PlatformConfig::GetResourceUpdateConfig().children())
    {
        // Children with other names are skipped. An address child without a url attribute still
        // adds an empty text and so takes up one of the slots that SetAddresses fills.
        if (std::strcmp(child.name(), "address") == 0)
            addresses.emplace_back(child.attribute("url").value());
    }
    return addresses;
}

// Changes the shared patcher as a side effect: it stays initialised for preview mode afterwards.
// UpdateCoroutineInner calls Init with its own configuration before it starts a stage, so a later
// update does not depend on what is left here. The runtime_error of FillPatcherConfig passes
// through to the caller.
bool ResourceUpdate::IsPreviewBaseResourceReady()
{
    PatcherConfig config;
    FillPatcherConfig(true, false, config);
    Patcher& patcher = Patcher::instance();
    patcher.Init(config);
    return patcher.isPreviewBaseResourceReady();
}

// Goes through four steps (read, parse, find the attribute, convert), and a failure in one of them
// logs its own error and returns 0. The caller cannot tell a failure from a file that really says
// 0; the log can.
int ResourceUpdate::LoadResBaseVersion()
{
    constexpr const char* kName = "res_base_version.xml";
    const std::optional<std::string> text =
        StreamingAssetHelper::ReadFileText(PathCombine(UpdateHost::Get().ResBaseRelativePath(false), kName));
    if (!text)
    {
        Ostrel::EngineLog::LogError(std::string("NullReferenceException ") + kName);
        return 0;
    }
    pugi::xml_document doc;
    // The parse also fails for an empty text, since pugixml reports a document without a root
    // element as an error.
    if (!doc.load_string(text->c_str()))
    {
        Ostrel::EngineLog::LogError(std::string("XmlSyntaxException ") + kName);
        return 0;
    }
    // The name of the root element does not matter, only its value attribute.
    const pugi::xml_attribute value = doc.document_element().attribute("value");
    if (!value)
    {
        Ostrel::EngineLog::LogError(std::string("NullReferenceException ") + kName);
        return 0;
    }
    // The attribute is there but may not be a whole number; an empty value ends up here too, not
    // in the branch above.
    const std::optional<int> version = ParseWholeNumber<int>(value.value());
    if (!version)
    {
        Ostrel::EngineLog::LogError(std::string("FormatException ") + kName);
        return 0;
    }
    return *version;
}

std::string ResourceUpdate::FormatFileSize(std::int64_t size)
{
    return ProgramUpdate::FormatFileSize(size);
}

// ---- The stages ----

std::string ResourceUpdate::CachePath()
{
    // Both the patcher's configuration and ClearCacheOfAFullDisk take the folder from here, so the
    // folder that is cleared is the one the patcher was given.
    return PathCombine(UpdateHost::Get().AssetPath(false, false), "cache");
}

bool ResourceUpdate::ClearCacheOfAFullDisk()
{
    const std::string cache = CachePath();
    std::error_code ec;
    // The busy test comes first because a running stage may be using the folder. An error while
    // looking for the folder counts as "not there". Free space equal to kExtraDiskSpace is still
    // enough: the folder goes only when there is less.
    if (Patcher::instance().isBusy() || !std::filesystem::exists(cache, ec) ||
        ProgramUpdate::DiskFreeSpace(UpdateHost::Get().AssetPath(false, false)) >=
            ProgramUpdate::kExtraDiskSpace)
        return false;
    std::filesystem::remove_all(cache, ec);
    // A failed removal may already have deleted part of the folder; false here means that it was
    // not removed completely.
    if (ec)
    {
        Ostrel::EngineLog::LogError("The disk is full and the download cache " + cache +
                                    " cannot be removed: " + ec.message());
        return false;
    }
    Ostrel::EngineLog::LogWarning("The disk is full: the partial downloads in " + cache + " were removed");
    return true;
}

// Handed to the patcher as the error callback of both stages. The error must not be null, as
// rethrow_exception requires one.
void ResourceUpdate::LogStageException(std::exception_ptr error)
{
    try
    {
        // Rethrowing is how the type behind an exception_ptr is found. Both handlers swallow the
        // error after logging it, so nothing leaves this function from the rethrow.
        std::rethrow_exception(error);
    }
    catch (const std::exception& e)
    {
        Ostrel::EngineLog::LogException(e.what());
    }
    catch (...)
    {
        Ostrel::EngineLog::LogException("unknown error on the patcher's stage thread");
    }
}

Ostrel::Routine ResourceUpdate::WithViewMessageBoxes(std::shared_ptr<IUpdateView> view,
                                                     Ostrel::Routine stages)
{
    // The lambda holds its own shared pointer to the view, which keeps the view alive for as long
    // as the override is installed.
    Patcher::OverrideMessageBoxImpl([view](const std::string& message, UpdateMessageBox::MessageBoxType type,
                                           UpdateMessageBox::ResultHolder holder)
                                    { return view->PopMessageBox(message, type, holder); });
    // The override goes with the routine, however it ends.
    struct ClearOverride
    {
        ~ClearOverride() { Patcher::OverrideMessageBoxImpl({}); }
    } clearOverride;
    // The guard lives in this routine's frame while the stages run, so the override is cleared
    // after they end, or when the routine is destroyed halfway.
    co_yield std::move(stages);
}

Ostrel::Routine ResourceUpdate::NormalUpdateCoroutine(std::shared_ptr<IUpdateView> view,
                                                      bool bSkipResourceUpdate,
                                                      std::shared_ptr<ResourceResult> result)
{
    // The view is copied into both arguments rather than moved, because each routine needs its own
    // reference to it. The result is used once and can be moved.
    return WithViewMessageBoxes(view,
                                UpdateCoroutineInner(view, bSkipResourceUpdate, false, std::move(result)));
}

Ostrel::Routine ResourceUpdate::SwitchToPreviewCoroutine(std::shared_ptr<IUpdateView> view,
                                                         std::shared_ptr<ResourceResult> result)
{
    // In development mode the result is left as the caller set it, and no message box override is
    // installed.
    if (UpdateHost::Get().DevMode())
        co_return;
    co_yield WithViewMessageBoxes(view, UpdateCoroutineInner(view, false, true, std::move(result)));
}

// Chooses a configuration, initialises the patcher, then runs the local stage and, if that
// succeeded and nothing asks to skip it, the update stage. Both stages write to the same result,
// so the caller sees the code of the last one that ran.
Ostrel::Routine ResourceUpdate::UpdateCoroutineInner(std::shared_ptr<IUpdateView> view,
                                                     bool bSkipResourceUpdate, bool bSwitchToPreview,
                                                     std::shared_ptr<ResourceResult> result)
{
    Ostrel::EngineLog::Log("Start update stages");
    PatcherConfig config;
    bool filled = false;
    try
    {
        if (!PlatformConfig::GetResourceUpdateConfig())
        {
            // No resource addresses: only the local resources are set up.
            Ostrel::EngineLog::Log("version.xml names no resource update: the resources stay as they are");
            // The flags previewMode and switchToPreview are never both true: a switch made while
            // preview mode is on passes false and true. The two branches below keep the same rule.
            FakeFillPatcherConfig(!bSwitchToPreview && UpdateHost::Get().GetPreviewMode(), bSwitchToPreview,
                                  config);
            bSkipResourceUpdate = true;
        }
        else if (bSwitchToPreview)
            FillPatcherConfig(false, true, config);
        else
            FillPatcherConfig(UpdateHost::Get().GetPreviewMode(), false, config);
        filled = true;
    }
    catch (const std::runtime_error& error)
    {
        // Without the version description's pack settings nothing can be
        // updated: the stage has failed before it began.
        Ostrel::EngineLog::LogException(error.what());
        // No stage has run to set the result, so it is set here. On this path the view gets
        // neither StageStart nor StageFinish.
        result->value_0 = ResourceUpdateRetcode::Fail;
    }
    if (!filled)
        co_return;
    // Done before Init and before a stage starts: once a stage is running, the busy test would
    // turn the clearing down.
    ClearCacheOfAFullDisk();
    Patcher::instance().Init(config);

    co_yield RunPatcherStage(
        view, [] { Patcher::instance().startInitResource(&ResourceUpdate::LogStageException); }, result);
    // Cancel and Retry from the local stage end the update here and stay in the result. When the
    // update stage is skipped, the caller sees the local stage's Success.
    if (result->value_0 != ResourceUpdateRetcode::Success || bSkipResourceUpdate)
        co_return;
    co_yield RunPatcherStage(
        view, [] { Patcher::instance().startAutoUpdate(&ResourceUpdate::LogStageException); }, result);
}

// Both stages go through here; only stageAction differs. The view gets StageStart, then one
// Refresh per poll, then StageFinish unless the stage failed.
Ostrel::Routine ResourceUpdate::RunPatcherStage(std::shared_ptr<IUpdateView> view, StageAction stageAction,
                                                std::shared_ptr<ResourceResult> result)
{
    Patcher& patcher = Patcher::instance();
    view->OnUIEvent(EventType::StageStart);
    // Clears the outcome of the previous stage. Without this, a Success from the local stage would
    // still stand while the update stage is running.
    result->value_0 = ResourceUpdateRetcode::NotSuccess;
    // A refused start leaves the patcher's code at Fail: judged below like
    // any other stage.
    stageAction();
    co_yield nullptr;

    // The countdown starts at 2 and drops on each idle poll. A stage that is busy for three polls
    // leaves it at 2, 2, 2, then 1 and 0, which makes five refreshes. The view is therefore
    // refreshed at least twice, also after the stage has ended, and shows its final status.
    for (int toFinish = 2; toFinish > 0;)
    {
        if (!patcher.isBusy())
            --toFinish;
        view->OnUIEvent(EventType::Refresh);
        co_yield nullptr;
    }

    // Read only after the polls have found the patcher idle, so the code is that of a finished
    // stage.
    const Patcher::ErrorCode code = patcher.getErrorCode();
    switch (code)
    {
    case Patcher::ErrorCode::OK:
        result->value_0 = ResourceUpdateRetcode::Success;
        break;
    case Patcher::ErrorCode::Cancel:
        result->value_0 = ResourceUpdateRetcode::Cancel;
        break;
    case Patcher::ErrorCode::Restart:
        result->value_0 = ResourceUpdateRetcode::Retry;
        break;
    // Codes other than OK, Cancel and Restart all count as a failure, including ones added to the
    // patcher later.
    default:
        result->value_0 = ResourceUpdateRetcode::Fail;
        break;
    }
    if (result->value_0 != ResourceUpdateRetcode::Fail)
    {
        Ostrel::EngineLog::Log("Status: " + patcher.getStatusText());
    }
    else
    {
        Ostrel::EngineLog::Log("Patcher error code: " + std::to_string(static_cast<int>(code)));
        Ostrel::EngineLog::Log("Status: " + patcher.getStatusText());
        Ostrel::EngineLog::Log("Error message: " + patcher.getErrorText());
        // The failed stage may itself have filled the disk. The patcher is idle by now, so the
        // cache can go before the update stops, which leaves room for the next start.
        ClearCacheOfAFullDisk();
        // The start-up does not go on after a failed stage. The box's maker
        // is a named local: g++ 12 destroys a temporary closure of a
        // co_yield expression twice (a use-after-free under the sanitizers).
        UpdateStop::ShowBox show = [view](std::string message)
        { return view->PopMessageBox(std::move(message), UpdateDialogs::MessageBoxType::None, nullptr); };
        co_yield UpdateStop::WaitForever(GameUpdateManager::Instance().GetString("update failed"),
                                         std::move(show));
    }
    // Sent after Success, Cancel and Retry; a failed stage is held by the wait above.
    view->OnUIEvent(EventType::StageFinish);
}

// ---- The panel's view ----

std::shared_ptr<ResourceUpdate::ResourceUpdateView>
ResourceUpdate::CreateResourceUpdateView(Ostrel::SceneObject* updatePanel)
{
    return std::make_shared<ResourceUpdateView>(updatePanel);
}

void ResourceUpdate::ResourceUpdateView::SetStatus(const std::string& text)
{
    // The panel is looked up through its handle at each call and may be gone. The manager gets the
    // text either way.
    if (Ostrel::SceneObject* panel = m_updatePanel.Get())
        UpdateDialogs::Get().SetPanelStatus(*panel, text);
    GameUpdateManager::Instance().OnSetStatus(text);
}

// Shows the patcher's state on the panel. With no panel, or one without a UIPanelUpdate, the
// progress bar is skipped but the status texts still reach the manager.
void ResourceUpdate::ResourceUpdateView::OnUIEvent(GameUpdateManager::UpdateViewEventType e)
{
    Ostrel::SceneObject* panel = m_updatePanel.Get();
    UIPanelUpdate* parts = panel != nullptr ? panel->GetComponent<UIPanelUpdate>() : nullptr;
    GameUpdateManager& manager = GameUpdateManager::Instance();
    switch (e)
    {
    case EventType::Init:
        if (parts != nullptr)
        {
            parts->SetProgress(0.0F);
            parts->SetProgressText("");
        }
        SetStatus("");
        manager.OnSetProgress("");
        // Made visible last, after the bar and texts were cleared, so that no old progress shows.
        if (panel != nullptr)
            panel->SetActive(true);
        break;
    case EventType::DirRefreshStart:
        SetStatus(manager.GetString("checking for update"));
        break;
    case EventType::DirRefreshFinish:
        // Falls through to Refresh, so the "checking for update" text is replaced at once by the
        // patcher's own status.
        SetStatus("");
        [[fallthrough]];
    case EventType::Refresh:
    {
        const Patcher& patcher = Patcher::instance();
        if (parts != nullptr)
            parts->SetProgress(static_cast<float>(patcher.getCurrentProgress()));
        SetStatus(patcher.getStatusText());
        break;
    }
    // StageStart, StageFinish and AllFinish change nothing on the panel.
    default:
        break;
    }
}

Ostrel::Routine
ResourceUpdate::ResourceUpdateView::PopMessageBox(std::string message, UpdateDialogs::MessageBoxType type,
                                                  std::shared_ptr<UpdateDialogs::MessageBoxAnswer> result)
{
    // Does not use the panel, so a box can be asked for even when the panel is gone.
    return UpdateDialogs::Get().Pop(std::move(message), type, std::move(result));
}

// ---- The scripts' view ----

ResourceUpdate::ResourceUpdateViewLua::ResourceUpdateViewLua(int initCallBackRef, int refreshCallBackRef,
                                                             int popMsgBoxCallBackRef,
                                                             int allFinishCallbackRef)
{
    lua_State* L = wLua::Current();
    m_initCallBackRef = LuaRegistryRef::CreateRef<LuaRegistryRef>(L, initCallBackRef);
    m_refreshCallBackRef = LuaRegistryRef::CreateRef<LuaRegistryRef>(L, refreshCallBackRef);
    m_popMsgBoxCallBackRef = LuaRegistryRef::CreateRef<LuaRegistryRef>(L, popMsgBoxCallBackRef);
    m_allFinishCallbackRef = LuaRegistryRef::CreateRef<LuaRegistryRef>(L, allFinishCallbackRef);
}

void ResourceUpdate::ResourceUpdateViewLua::CallLogged(const LuaRegistryRef& ref)
{
    lua_State* L = wLua::Current();
    if (L == nullptr)
        return;
    ref.PushValue(L);
    // Called with no arguments and no results: what the function returns is discarded and nothing
    // stays on the stack.
    LuaState::Call(L, 0, 0);
}

void ResourceUpdate::ResourceUpdateViewLua::Refresh()
{
    lua_State* L = wLua::Current();
    if (L == nullptr)
        return;
    const Patcher& patcher = Patcher::instance();
    const bool updating = patcher.getUpdateStage() == Patcher::UpdateStage::Update;
    const std::string status = patcher.getStatusText();
    // The stack height is kept because a failing lua_pcall leaves its error value on the stack;
    // restoring the height below removes it, so that repeated failures do not fill the stack.
    const int top = LuaDLL::lua_gettop(L);
    m_refreshCallBackRef->PushValue(L);
    LuaDLL::lua_pushboolean(L, updating);
    LuaDLL::lua_pushstring(L, status.c_str());
    // Progress and total size have meaning only in the Update stage. In other stages the scripts
    // get false, the status text, 0 and 0.
    LuaDLL::lua_pushnumber(L, updating ? patcher.getTotalProgress() : 0.0);
    // The size travels as a Lua number; a double holds whole numbers exactly up to 2^53, far
    // beyond a real download size.
    LuaDLL::lua_pushnumber(L, updating ? static_cast<double>(patcher.getUpdateTotalSize()) : 0.0);
    // A failing refresh is dropped without a word.
    LuaDLL::lua_pcall(L, 4, 0, 0);
    LuaDLL::lua_settop(L, top);
}

// Passes on three events; the directory and stage events are not sent to the scripts.
void ResourceUpdate::ResourceUpdateViewLua::OnUIEvent(GameUpdateManager::UpdateViewEventType e)
{
    switch (e)
    {
    case EventType::Init:
        CallLogged(*m_initCallBackRef);
        break;
    case EventType::Refresh:
        Refresh();
        break;
    case EventType::AllFinish:
        CallLogged(*m_allFinishCallbackRef);
        break;
    default:
        break;
    }
}

Ostrel::Routine ResourceUpdate::ResourceUpdateViewLua::StepMessageBox(std::shared_ptr<LuaRegistryRef> step,
                                                                      std::shared_ptr<bool> ok)
{
    for (;;)
    {
        // Fetched again on each turn, because the Lua state may have gone away during the frame
        // that passed.
        lua_State* L = wLua::Current();
        if (L == nullptr)
        {
            *ok = false;
            co_return;
        }
        step->PushValue(L);
        // A failing step ends the box with ok false; the finish function is still called and is
        // told so.
        if (!LuaState::Call(L, 0, 1))
        {
            *ok = false;
            co_return;
        }
        const int type = LuaDLL::lua_type(L, -1);
        // The type is taken first and the value popped at once, so each path below leaves the
        // stack balanced.
        LuaDLL::lua_pop(L, 1);
        if (type == LUA_TNIL)
        {
            *ok = true;
            co_return;
        }
        // Only the type counts: a step may return 0 or 5 and will be called again next frame
        // either way.
        if (type != LUA_TNUMBER)
        {
            Ostrel::EngineLog::LogError(
                "PopMessageBoxLuaCoroutine: coroutine function return value has wrong type");
            *ok = false;
            co_return;
        }
        co_yield nullptr;
    }
}

// Asks the scripts to open the box, drives their step function until it ends, then fetches the
// answer from their finish function. The paths that give up early wait one frame and leave the
// result as it was.
Ostrel::Routine
ResourceUpdate::ResourceUpdateViewLua::PopMessageBox(std::string message, UpdateDialogs::MessageBoxType type,
                                                     std::shared_ptr<UpdateDialogs::MessageBoxAnswer> result)
{
    lua_State* L = wLua::Current();
    if (L == nullptr)
    {
        co_yield nullptr;
        co_return;
    }
    m_popMsgBoxCallBackRef->PushValue(L);
    LuaDLL::lua_pushstring(L, message.c_str());
    LuaDLL::lua_pushinteger(L, static_cast<int>(type));
    if (!LuaState::Call(L, 2, 2))
    {
        co_yield nullptr;
        co_return;
    }
    // The results lie in the order returned, so step is at -2 and finish at -1. Both are checked
    // before a reference is made.
    if (!LuaDLL::lua_isfunction(L, -2) || !LuaDLL::lua_isfunction(L, -1))
    {
        LuaDLL::lua_pop(L, 2);
        Ostrel::EngineLog::LogError("PopMessageBoxLuaCoroutine: popMsgBox must return a step function and a "
                                    "finish function");
        co_yield nullptr;
        co_return;
    }
    // The finish function is on top.
    const std::shared_ptr<LuaRegistryRef> finish = LuaRegistryRef::CreateRef(L);
    // This takes what is now on top, which is step, because the reference made before it took
    // finish off the stack. Exchanging the two lines would exchange the functions.
    const std::shared_ptr<LuaRegistryRef> step = LuaRegistryRef::CreateRef(L);
    // The scripts show the box and take its answer; the report tells of it.
    const DialogReport::OpenWhileAlive open;
    // The scripts own the answer, so the callback returns false whatever it is given.
    DialogReport::Opened({"scripts' message box",
                          message,
                          {},
                          false,
                          [](const std::string&) { return false; },
                          open.IsOpen()});

    // Shared with StepMessageBox, which reports through it since a routine returns no value. It
    // starts as false so that only a normal end counts as one.
    const auto ok = std::make_shared<bool>(false);
    co_yield StepMessageBox(step, ok);
    // Frames have passed since the box opened, so the earlier pointer may be stale. If the state
    // is gone, finish is not called and the result stays untouched.
    L = wLua::Current();
    if (L != nullptr)
    {
        step->Unref(L);
        // The function is pushed before its reference is released; the copy on the stack keeps it
        // from being collected until the call.
        finish->PushValue(L);
        finish->Unref(L);
        LuaDLL::lua_pushboolean(L, *ok);
        if (LuaState::Call(L, 1, 1))
        {
            // lua_type is strict, unlike lua_isnumber: a string such as "1" is not taken as an
            // answer. Without a number, or without a result holder, no answer is stored.
            if (LuaDLL::lua_type(L, -1) == LUA_TNUMBER && result)
                result->value_0 = static_cast<UpdateDialogs::MessageBoxResult>(
                    TruncateSaturating<int>(LuaDLL::lua_tonumber(L, -1)));
            LuaDLL::lua_pop(L, 1);
        }
    }
    // The box takes one more frame after finish, as the early exits above also do.
    co_yield nullptr;
}
