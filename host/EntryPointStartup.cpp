// The start-up of the entry component: the creation step, the Lua state,
// the start-up routine and the post-update routine up to Lua StartGame.
#include "anim/AnimTemplateComponents.h"
#include "host/ANativeRuntime.h"
#include "host/DeadLockDetector.h"
#include "host/EntryPoint.h"
#include "host/EntryPointCache.h"
#include "host/EntryPointEarlyUpdate.h"
#include "host/EntryPointLastUpdate.h"
#include "host/EntryPointLua.h"
#include "host/EntryPointTimers.h"
#include "host/HideSplashScreen.h"
#include "host/KTDebug.h"
#include "host/KTGame.h"
#include "host/KTLogFile.h"
#include "host/VantixAgent.h"
#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "net/KTGameSession.h"
#include "platform/engine/Application.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/EngineAssets.h"
#include "resources/AFileWrapper.h"
#include "resources/AtlasLoader.h"
#include "resources/BuiltinResources.h"
#include "resources/ResLoadOptions.h"
#include "resources/ResourceLoader.h"
#include "resources/ResourceManager.h"
#include "ui/CoolDownComponet.h"
#include "ui/GUIRoot.h"
#include "ui/HyperText.h"
#include "ui/InputEx.h"
#include "ui/KTUIFingerSimulateManager.h"
#include "ui/ModelView.h"
#include "ui/ModelViewManager.h"
#include "ui/RwGameAssistantInput.h"
#include "update/GameUpdateManager.h"
#include "update/ObbHelper.h"
#include "update/Patcher.h"
#include "update/PlatformConfig.h"
#include "update/ProgramUpdate.h"
#include "update/Velmora.h"
#include "util/BatchingMarkers.h"
#include "util/KTUtility.h"
#include "util/MainThreadTask.h"
#include "util/SleepTimeoutManager.h"
#include "util/StopGameCleaner.h"
#include "util/VersionMode.h"

#include <memory>
#include <sstream>
#include <string>

namespace
{

// Brings the game up in stages that are spread over frames. Awake runs Init, which wires hooks and
// helper components, creates the Lua state and starts StartupCoroutine. That routine prepares
// storage and the interface, plays the movies, runs the client update and then hands over to
// StartGame_PostUpdate, which initialises the game core and drives the Lua preload up to the
// global StartGame. The stages share wLua::L, so the last routine checks after its yields that the
// state has not been replaced. A mandatory step that fails ends the start-up with a log entry and
// leaves m_bInited unset.
constexpr const char* kRequirePreload = "return require [[preload]]";
constexpr const char* kVelmoraConfig = "config/velmora_config.xml";
// The engine's built-in resources: the update's dialogs and text tables.
constexpr const char* kBuiltinResourcesPath = "arts/launcher.rzbext";
// Bytes below which a bundle is created at once.
constexpr int kCreateImmediateThreshold = 102400;
// The keep-awake request ends this long after the update.
constexpr float kSleepControllerDelay = 30.0f;

void ReportStep(const char* code)
{
    VM::Velmora::LogStepLogReport(code, nullptr, nullptr);
}

// A fresh start does not count as a resume: the last resume lies this far
// back.
constexpr double kInitialResumeAge = 10.0;

void LogNotStarted(const char* step)
{
    Ostrel::EngineLog::LogError(std::string("EntryPoint.StartGame_PostUpdate: ") + step +
                                " failed, the game is not started");
}

std::string RealTimeText()
{
    std::ostringstream text;
    // Default stream formatting keeps six significant digits, so 1234.5678 is logged as 1234.57.
    text << Ostrel::Time::RealtimeSinceStartup();
    return text.str();
}

// Runs a step of the routine: its result, or false after logging a host
// failure as an error with the Lua traceback.
template <class Step> bool RunStep(Step&& step)
{
    // Exceptions end here, so a failing step reaches the routine as a plain false, just like a
    // step that returns false itself. A step is an ordinary call and cannot yield; the routine
    // yields between steps.
    try
    {
        return step();
    }
    catch (...)
    {
        EntryPointLua::LogFailureWithTraceback();
        return false;
    }
}

// Enters the integers of the table on top (1 to its raw length) into the
// game session's filter map as key and value, and pops the value. Any other
// value enters nothing.
void ReadGameDataSendFilter(lua_State* L)
{
    if (LuaDLL::lua_istable(L, -1))
    {
        // The raw length and raw reads bypass metamethods. A table {7, 12} has length 2 and enters
        // 7 -> 7 and 12 -> 12; a repeated id just writes the same entry again.
        const int count = LuaDLL::lua_rawlen(L, -1);
        for (int i = 1; i <= count; ++i)
        {
            LuaDLL::lua_rawgeti(L, -1, i);
            const int id = LuaDLL::lua_tointeger(L, -1);
            // The element has to go before the next round, because the table is addressed as -1.
            LuaDLL::lua_pop(L, 1);
            KTGameSession::GameDataSendFilterList[id] = id;
        }
    }
    else
    {
        Ostrel::EngineLog::LogWarning("GetGameDataSendFilter returned " + *LuaDLL::luaL_typename(L, -1) +
                                      ", not a table: no game-data command is filtered");
    }
    LuaDLL::lua_pop(L, 1);
}

} // namespace

void EntryPoint::Awake()
{
    // Init ends by starting the start-up routine, so that routine is already registered when the
    // template routine is started.
    Init();
    StartRoutine(CreateRectTemplate());
}

void EntryPoint::Init()
{
    // A function-local static is initialised once per process, so a second Init does not register
    // the reset again.
    static const bool s_registered = StopGameCleaner::Register(&EntryPoint::ClearStaticState);
    (void)s_registered;
    VantixAgent::InitWithAppId(m_VantixAppId);
    RegisterBatchingTemplateComponents();
    RegisterAnimTemplateComponents();
    // Set before the hooks below, which look the component up through Instance() when they are
    // called instead of capturing this.
    m_instance = Ostrel::Handle<EntryPoint>(this);
    KTUIFingerSimulateManager::SetHostObjectHook(
        []
        {
            EntryPoint* entry = Instance();
            return entry != nullptr ? entry->GetSceneObject() : nullptr;
        });
    CoolDownComponet::SetTimeManagerHook(
        [](int index) -> std::optional<CoolDownComponet::CoolDownData>
        {
            const std::shared_ptr<CoolDownItem> item = KTGame::Instance().TimeMgr.GetCoolDownData(index);
            // An index without cool-down data gives nullopt, so the component can tell it from a
            // cool-down whose times are zero.
            if (item == nullptr)
                return std::nullopt;
            return CoolDownComponet::CoolDownData{item->CurTime, item->MaxTime};
        });
    GetSceneObject()->AddComponent<EntryPointEarlyUpdate>();
    GetSceneObject()->AddComponent<EntryPointLastUpdate>();
    GetSceneObject()->AddComponent<AtlasLoader>();

    // The configuration and the device and version fields are set before the first two reports are
    // sent.
    VM::Velmora::Init(kVelmoraConfig, Ostrel::Application::PersistentDataPath());
    const ProgramVersionInfo& versionInfo = ProgramUpdate::GetProgramCurrentVersionInfo();
    VM::Velmora::SetDeviceModel(DeviceServices::DeviceModel());
    VM::Velmora::SetDeviceSystem(DeviceServices::OperatingSystem());
    VM::Velmora::SetClientVersion(versionInfo.descriptionName);
    VM::Velmora::SetClientVersion(std::to_string(PatcherSpace::Patcher::instance().getLocalVersionNumber()));
    VM::Velmora::LogDeviceActive(VM::VelmoraLog::STEP_DEVICE_ACTIVE, nullptr, nullptr);
    ReportStep(VM::VelmoraLog::STEP_GAME_AWAKE);

    Ostrel::Scenes::DontDestroyOnLoad(GetSceneObject());
    LoadConfigInTwoStages();
    DetermineRuntimeConfig();
    KTLogFile::Touch();
    KTDebug::init();
    InitUtilities();

    const double now = KTUtility::GetTime();
    EntryPointCache::SetLastUpdateTime(now);
    // With a clock of 500 the last update is set to 500 and the last resume to 490.
    EntryPointCache::SetLastResumeTime(now - kInitialResumeAge);
    EntryPointTimers::Attach(*this);
    DeadLockDetector::Attach(*this);
    using RWGameAssistant::RwGameAssistantInput;
    // These hooks capture nothing and fetch their singletons on each call, so they hold no pointer
    // that a stop or restart could leave stale.
    m_onProcessGameAssistantInput = [] { RwGameAssistantInput::Instance().ProcessInputEveryFrame(); };
    m_onPauseGameAssistantInput = [](bool paused)
    { RwGameAssistantInput::Instance().OnApplicationPause(paused); };
    m_onStopGameAssistantInput = [] { RwGameAssistantInput::Instance().Stop(); };
    m_onTickGame = [](float deltaTime) { KTGame::Instance().Tick(deltaTime); };
    // Reads the static m_DeltaTime at the time of the call, since the late hook is given no time
    // of its own.
    m_onLateTickGame = [] { KTGame::Instance().LateTick(m_DeltaTime); };
    m_onUnloadAllResources = []
    {
        // The manager lets go of its resources first, so that the engine's sweep for unused assets
        // can also take what they were holding.
        ResourceManager::UnloadAllResources();
        EngineAssets::UnloadUnusedAssets();
    };

    // Comes last: the routine started here relies on the configuration and hooks set above.
    StartGame();
}

void EntryPoint::OnDebugTouch()
{
    m_debugTouchDown = InputEx::GetMouseButton(0) || InputEx::TouchCount() > 0;
}

void EntryPoint::InitUtilities()
{
    ANativeRuntime::Init();
    MainThreadTask::Init();
}

Ostrel::Routine EntryPoint::CreateRectTemplate()
{
    HyperText::m_rectObjectTemplate =
        Ostrel::SceneObject::Create("rectObjectTemplate", Ostrel::TransformKind::RectLayout);
    // Makes the function a coroutine although it never yields; the template is complete once the
    // body has run.
    co_return;
}

void EntryPoint::RegisterLuaLibrary(lua_State* L)
{
    // Without an installer the state simply goes without the extra library.
    if (m_luaLibraryInstaller == nullptr)
        return;
    // The protected call keeps a Lua error raised by the installer from unwinding past this
    // function. The installer runs at the creation of a state and again just before preload is
    // required, so it must cope with a state that already holds its library.
    LuaProtectedCall(L, 0, 0,
                     [](lua_State* state)
                     {
                         m_luaLibraryInstaller(state);
                         return 0;
                     });
}

void EntryPoint::CreateLuaState()
{
    // The native side forgets the old state before the assignment below destroys it, and is given
    // the new pointer only once that state exists.
    ANativeRuntime::exp_clear_luastate();
    wLua::L = std::make_unique<LuaState>();
    ANativeRuntime::exp_setup_luastate(wLua::L->L());
    // Building the table can raise a Lua error, for instance when memory runs out, so it also runs
    // protected.
    LuaProtectedCall(wLua::L->L(), 0, 0,
                     [](lua_State* L)
                     {
                         LuaStatic::MakeObjectReferenceTable(L);
                         return 0;
                     });
    wLua::L->RegisterHLFuncs();
    RegisterLuaLibrary(wLua::L->L());
}

void EntryPoint::StartGame()
{
    // The state must exist before the routine runs, because StartGame_PostUpdate gives up when
    // wLua::L is empty.
    CreateLuaState();
    m_startupRoutine = StartRoutine(StartupCoroutine());
}

Ostrel::Routine EntryPoint::StartupCoroutine()
{
    co_yield ObbHelper::Init();
    InitPrologueSettings();
    // Evaluated a second time after Init, now with the prologue settings in place.
    DetermineRuntimeConfig();
    // Mounted ahead of the interface and the update, whose dialogs and texts come from this
    // bundle.
    BuiltinResources::MountBundleFile(kBuiltinResourcesPath);
    GUIRoot::Init();
    SleepTimeoutManager& sleep = SleepTimeoutManager::Instance();
    const int updateSleepId = sleep.addController();
    // The request is held under its own id for the whole update, and that id is what the delayed
    // removal below needs.
    sleep.setController(updateSleepId, SleepTimeoutManager::Priority::Update, -1);

    // A restart sets the flag that is tested here, so the movies are not shown again. The test
    // comes second: with m_SkipMovie set the flag is neither read nor cleared.
    if (!m_SkipMovie && !CheckGameRestartedAndClear())
    {
        co_yield PlayFullScreenMovies(StartupMovies());
        ReportStep(VM::VelmoraLog::STEP_GAME_PLAY_TITLE_VIDEO);
    }

    // Created while the splash screen is still up, so the dialog is already there when the splash
    // goes.
    GameUpdateManager::Instance().CreateBackgroundDialog();
    Ostrel::LayerMask::SetLayerName(Ostrel::UI::ModelViewManager::kUIModelLayer, "UI_Model");
    Ostrel::UI::ModelView::m_newUIModelViewNodeFunc = []
    { return Ostrel::UI::ModelViewManager::GetNewUIModelNode(); };
    if (m_DevMode && m_CheckoutDevAssets)
        DoCheckoutDevAssets();
    co_yield nullptr;

    HideSplashScreen::Execute();
    co_yield GameUpdateManager::Instance().UpdateRoutine();
    // Set up after the update has finished; ReleaseLoadingAssetBundles takes the wrapper down
    // again when the game stops.
    ObbHelper::SetupAssetFILEWrapper();
    co_yield nullptr;
    co_yield nullptr;
    DelayRemoveSleepTimeoutController(updateSleepId);
    co_yield StartGame_PostUpdate();
}

Ostrel::Routine EntryPoint::DelayCall(float waitTime, std::function<void()> action)
{
    co_yield Ostrel::WaitSeconds{waitTime};
    action();
}

void EntryPoint::DelayRemoveSleepTimeoutController(int updateSleepId)
{
    // Runs as a routine of its own, so the start-up goes on without waiting the 30 seconds. The id
    // is captured by value because the calling routine may have ended by then.
    StartRoutine(DelayCall(kSleepControllerDelay, [updateSleepId]
                           { SleepTimeoutManager::Instance().removeController(updateSleepId); }));
}

Ostrel::SceneObject* EntryPoint::GetGameUpdateBackgroundDialog()
{
    return GameUpdateManager::Instance().m_gameUpdatebackgroundDialog.Get();
}

void EntryPoint::DestroyGameUpdateBackgroundDialog()
{
    GameUpdateManager::Instance().DestroyBackgroundDialog();
}

Ostrel::Routine EntryPoint::StartGame_PostUpdate()
{
    // The threshold is 100 * 1024 bytes and is in place before the game core and the preload
    // request resources.
    ResourceLoader::SetCreateImmidiateThreshold(kCreateImmediateThreshold);
    Ostrel::EngineLog::Log("EntryPoint.StartGame_PostUpdate: " + RealTimeText());
    VantixAgent::ConfigDebugMode(false);
    VantixAgent::ConfigAutoReportLogLevel(LogSeverity::LogErrorCode);
    VantixAgent::SetPreProcessCallback(&VantixLogPreprocess::PreprocessLog);
    LogVersionInfoAfterUpdate();
    VM::Velmora::SetHostName(PlatformConfig::GetFirstDirAddress());
    VM::Velmora::SetModuleName(std::to_string(PatcherSpace::Patcher::instance().getLocalVersionNumber()));
    VersionMode::ForceEvaluationMode = IsEvaluation();
    VersionMode::ForcedPlatform = static_cast<VersionMode::Platform>(m_SimulatedPlatform);
    ReportStep(VM::VelmoraLog::STR_GAME_INIT);

    // A plain pointer that does not keep the state alive. After a yield it may be used only once
    // sameState has confirmed it, and a new yield in this routine needs the same check.
    LuaState* const lua = wLua::L.get();
    if (lua == nullptr)
    {
        LogNotStarted("the Lua state");
        co_return;
    }
    // The state must still be the one this routine began with.
    const auto sameState = [lua] { return wLua::L.get() == lua; };

    if (!RunStep([] { return KTGame::Instance().Init(); }))
    {
        Ostrel::EngineLog::LogError("Failed to initialize game");
        co_return;
    }
    // RestartRoutine closes these statistics under the same condition, so the two tests have to
    // stay alike.
    if (ShowPrologue() && IsOrvelFileLoadStatsEnabled())
        AFileWrapper::exp_af_start_res_loading_stats();
    co_yield nullptr;
    if (!sameState())
        co_return;

    ReportStep(VM::VelmoraLog::STR_GAME_INIT_1);
    HyperText::SetResourceLoader(
        [](const std::string& path, HyperText::LoadFinished onFinish) {
            return ResourceManager::AsyncLoadResourceManually(path, ResLoadOptions::Default(),
                                                              std::move(onFinish));
        },
        [](int id) { ResourceManager::AsyncReleaseResourceManually(id); });
    // Has to precede Preload and the require below, which look for scripts under this directory.
    LuaStatic::SetBaseDir(MakeKTString(LuaPath));
    if (!RunStep([lua] { return lua->Preload(); }))
    {
        LogNotStarted("LuaState.Preload");
        co_return;
    }
    co_yield nullptr;
    if (!sameState())
        co_return;

    ReportStep(VM::VelmoraLog::STR_GAME_INIT_2);
    lua_State* L = lua->L();
    // The stack level to return to: the failure paths below and the end of the preload loop cut
    // the stack back to this height.
    const int height = LuaDLL::lua_gettop(L);
    const bool required = RunStep(
        [&]
        {
            SetupEntryPointConfig();
            RegisterLuaLibrary(L);
            // A failed load leaves the error message on the stack in place of the chunk, so the
            // text is read before the stack is cut.
            if (LuaStatic::loadbuffer(L, kRequirePreload, kRequirePreload) != LUA_OK)
            {
                Ostrel::EngineLog::LogError("LuaError: " + EntryPointLua::TextAt(L, -1));
                LuaDLL::lua_settop(L, height);
                return false;
            }
            // Runs the chunk and keeps one result, the value returned by preload, which is the
            // step function used below.
            return lua->Call(0, 1);
        });
    if (!required)
    {
        LogNotStarted("require preload");
        co_return;
    }

    // The step function stays at height + 1 while it is stepped.
    for (;;)
    {
        // The call consumes the function it runs, so a copy is pushed. With height 0 the function
        // sits at 1, the copy at 2, the result replaces the copy at 2, and the pop leaves the
        // function at 1.
        LuaDLL::lua_pushvalue(L, height + 1);
        if (!lua->Call(0, 1))
        {
            LuaDLL::lua_settop(L, height);
            LogNotStarted("the preload step");
            co_return;
        }
        // Lua truth applies: nil and false ask for another step, while any other value, even 0,
        // ends the preload.
        const bool done = LuaDLL::lua_toboolean(L, -1);
        LuaDLL::lua_pop(L, 1);
        // On the last step the function is dropped before the yield, so no leftover stays on the
        // stack while other code uses the state.
        if (done)
            LuaDLL::lua_settop(L, height);
        co_yield nullptr;
        if (!sameState())
            co_return;
        if (done)
            break;
    }
    ReportStep(VM::VelmoraLog::STR_GAME_INIT_3);
    Ostrel::EngineLog::Log("After require preload: " + RealTimeText());

    const bool filtered = RunStep(
        [L, lua]
        {
            EntryPointLua::PushGlobalToCall(L, "GetGameDataSendFilter");
            if (!lua->Call(0, 1))
                return false;
            // Consumes the result of the call, which leaves the stack as it was before the push.
            ReadGameDataSendFilter(L);
            return true;
        });
    if (!filtered)
    {
        LogNotStarted("GetGameDataSendFilter");
        co_return;
    }
    co_yield nullptr;
    if (!sameState())
        co_return;

    // The outcome is not used: a failure is logged and m_bInited is set either way, so a later
    // stop still calls ReleaseGame for whatever StartGame had set up.
    RunStep(
        [L, lua]
        {
            EntryPointLua::PushGlobalToCall(L, "StartGame");
            return lua->Call(0);
        });
    m_bInited = true;
    ReportStep(VM::VelmoraLog::STR_GAME_INIT_4);
}
