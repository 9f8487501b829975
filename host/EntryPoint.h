// EntryPoint: the entry component, the one component that the engine creates
// on the entry scene object. It brings the game up (the creation step, the
// Lua state and the start-up routine with its movies and the update, up to
// Lua StartGame), drives the Lua scripts every frame together with its two
// companions, forwards screen-size changes and the escape key to Lua,
// handles pause, quit and the release-all request, and stops and restarts
// the game inside the process.
//
// One frame, as the entry scene object orders it:
//   EntryPointEarlyUpdate  (first)  frame-time cache, EarlyTickGame(dt)
//   EntryPoint::Update              resume detection, OnScreenSizeChange and
//                                   OnEscapeKey, update timers, game core,
//                                   TickGame(dt)
//   EntryPointLastUpdate   (last)   marks the frame (IsAfterLastUpdate)
//   EntryPoint::LateUpdate          game core's late step, LateTickGame(dt),
//                                   late timers
// The tick functions run only once the start-up has called Lua StartGame
// (IsInited). Main thread only.
#pragma once

#include "host/EntryPointSettings.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Routine.h"

#include "platform/engine/Color.h"
#include "platform/engine/SceneObject.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct lua_State;

class EntryPoint : public Ostrel::Behaviour, public EntryPointSettings
{
public:
    using ProcessExitFunc = std::function<void()>;

    // The entry component, set by Init; null once it is destroyed.
    static EntryPoint* Instance() { return m_instance.Get(); }
    // The scripts' base folder.
    static constexpr const char* LuaPath = "Lua";

    // ---- Frame-time cache, filled at the start of every frame ----
    static float CurTime() { return m_CurTime; }
    static float UnscaledCurTime() { return m_UnscaledCurTime; }
    static float DeltaTime() { return m_DeltaTime; }
    static int FrameCount() { return m_frameCount; }
    // The last component has already run in this frame.
    static bool IsAfterLastUpdate();

    // Asks the frame loop to quit, destroy the entry scene object and unload
    // every resource; never cleared.
    static void SetReleaseAllFlag() { m_bReleaseAllFlag = true; }

    // Ends the process at once through the process-exit function (by default
    // stdio is flushed and the process exits with status 0 without running
    // any further code of its own).
    static void KillGame();
    // Replaces the process-exit function (tests); empty restores the default.
    static void SetProcessExit(ProcessExitFunc exitFunc);

    // The script library ("GameUtil") that every new Lua state gets after its
    // bound classes and again before the preload. The layer above the host
    // that owns the library installs it at start-up; without one a state
    // gets no library.
    using LuaLibraryInstaller = void (*)(lua_State*);
    static void SetLuaLibraryInstaller(LuaLibraryInstaller installer) { m_luaLibraryInstaller = installer; }

    // ---- Start-up ----
    // The crash-report agent's application id, a setting read by the
    // creation step; set it before the entry component is made.
    static const std::string& VantixAppId() { return m_VantixAppId; }
    static void SetVantixAppId(std::string appId) { m_VantixAppId = std::move(appId); }

    struct FullScreenMovieConfig
    {
        std::string path;
        float volume = 1.0f;
        bool cancelOnInput = false;
        // The engine's video aspect-ratio code (0 no scaling ... 5 stretch).
        int aspectRatio = 0;
    };
    // "logo.mp4", then "cg.mp4".
    static const std::vector<FullScreenMovieConfig>& StartupMovies();

    // The creation step: crash-report agent, companions, telemetry and step
    // "20210", the configuration in two stages, the runtime configuration,
    // the log file and the debug component (std::runtime_error "failed to
    // initialize" ends it), the utilities, the resume marks, the timer
    // lists, the Lua state, then the start-up routine (its first step runs
    // at once).
    void Init();
    // The native runtime hooks, the main-thread task runner and standard
    // certificate validation for secure connections.
    void InitUtilities();
    // A one-step routine: the rich-text component's rectangle template
    // "rectObjectTemplate".
    static Ostrel::Routine CreateRectTemplate();
    // Creates the one Lua state (wLua::L) with every bound class and the
    // script library registered, telling the native runtime.
    void CreateLuaState();
    // The installed script library, registered in L under a protected call.
    static void RegisterLuaLibrary(lua_State* L);
    // A fresh start after a stop: the Lua state, then the start-up routine.
    void StartGame();
    // The start-up routine: expansion files, prologue decision, UI root,
    // keep-awake request, movies (unless skipped or restarting), update
    // background dialog, update routine, then the post-update routine.
    Ostrel::Routine StartupCoroutine();
    // From the game core's initialisation to Lua StartGame, with the
    // telemetry steps "20240" to "20244". A failed step ends it with the
    // game not started; a failing Lua StartGame still starts it.
    Ostrel::Routine StartGame_PostUpdate();
    // The routine that brings the game up now (start-up or restart).
    const Ostrel::RoutineHandle& StartupRoutine() const { return m_startupRoutine; }
    // Publishes package.loaded.EntryPointConfig.
    void SetupEntryPointConfig();
    // The development-asset checkout; nothing to check out.
    void DoCheckoutDevAssets() {}

    // ---- Movies ----
    // Hides the splash screen and starts each movie, from the second on
    // after the previous one has been shown; ends once the last has started.
    Ostrel::Routine PlayFullScreenMovies(std::vector<FullScreenMovieConfig> configs);
    // Plays path (relative to the streaming assets); a huawei device plays
    // aspect fit (1) as aspect fill (2).
    static void PlayFullScreenMovieHandHeld(const std::string& path, const Ostrel::Color& bgColor,
                                            int controlMode, int scalingMode);
    static int VideoPlayerAspectRatioToFullScreenMovieScalingMode(int aspectRatio);
    // Waits until the application has been paused and resumed by a movie, or
    // 4 s of unscaled time without a pause.
    Ostrel::Routine WaitHandHeldFullScreenMovieFinish();

    // Waits waitTime seconds of game time, then runs action.
    static Ostrel::Routine DelayCall(float waitTime, std::function<void()> action);
    // Removes the screen-sleep controller 30 s of game time later.
    void DelayRemoveSleepTimeoutController(int updateSleepId);
    static Ostrel::SceneObject* GetGameUpdateBackgroundDialog();
    static void DestroyGameUpdateBackgroundDialog();

    // ---- Stop and restart ----
    // Stops every routine of the entry component, then starts the stop
    // routine.
    void StopGame();
    // The "gamerestarted" flag file, every routine stopped, then the restart
    // routine: stop, new Lua state, start-up again (without movies), then
    // onFinish when given.
    void RestartGame(std::function<void()> onFinish = {});
    // Lua ReleaseGame and the unload of every resource (when started), the
    // static-state resets while the Lua state exists, the Lua state closed
    // and its records cleared, the unload of unreferenced assets, then the
    // bundle-release routine. Waits between steps unless quitting.
    Ostrel::Routine StopGameRoutine();
    // Unloads the bundles of the loads still pending, frame by frame as their
    // creation ends, then removes the expansion files' layers.
    static Ostrel::Routine ReleaseLoadingAssetBundles();
    // The entry component's registered reset: Clear when it exists.
    static void ClearStaticState();
    // Empties both timer lists.
    void Clear();

    // ---- Frame steps ----
    // First step of every frame (run by EntryPointEarlyUpdate).
    void EarlyUpdate();
    // Run by EntryPointLastUpdate after every other component's update.
    void LastUpdate();
    // Screen-size changes and the escape key to Lua.
    void ProvideEventToLua();
    // The resume detection and the marks of EntryPointCache.
    void UpdateEntryPointCache();

    // Records whether the first mouse button is held or any touch (engine
    // or simulated) is down this frame; the input controller calls it.
    void OnDebugTouch();
    bool IsDebugTouchDown() const { return m_debugTouchDown; }

    // The game is started: Lua StartGame has been called.
    bool IsInited() const { return m_bInited; }
    bool IsQuiting() const { return m_isQuiting; }
    bool IsApplicationPaused() const { return m_applicationPaused; }
    int ApplicationPauseCount() const { return m_applicationPauseCount; }

    // ---- Slots that later parts of the host fill; an empty slot does nothing ----
    // Filled by the game-assistant raw input: ProcessInputEveryFrame.
    std::function<void()> m_onProcessGameAssistantInput;
    // Filled by the game-assistant raw input: OnApplicationPause(paused).
    std::function<void(bool)> m_onPauseGameAssistantInput;
    // Filled by the game-assistant raw input: Stop.
    std::function<void()> m_onStopGameAssistantInput;
    // Filled by the dead-lock watchdog: its beat, while it runs.
    std::function<void()> m_onBeatDeadLockWatchdog;
    // Filled by the dead-lock watchdog: its pause switch.
    std::function<void(bool)> m_onPauseDeadLockWatchdog;
    // Filled by the timer lists: ticks the update timer list.
    std::function<void()> m_onTickTimers;
    // Filled by the timer lists: ticks the late timer list.
    std::function<void()> m_onTickLateTimers;
    // Filled by the game core: KTGame.Tick(deltaTime).
    std::function<void(float)> m_onTickGame;
    // Filled by the game core: KTGame.LateTick.
    std::function<void()> m_onLateTickGame;
    // Filled by the resource manager: UnloadAllResources and the engine's
    // unload of unreferenced assets.
    std::function<void()> m_onUnloadAllResources;

protected:
    // Init, then CreateRectTemplate.
    void Awake() override;
    // The main step.
    void Update() override;
    // The late step.
    void LateUpdate() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override { HandleQuit(); }

private:
    // The quit handling: Lua OnApplicationQuit when it exists, else KillGame.
    void HandleQuit();
    Ostrel::Routine RestartRoutine(std::function<void()> onFinish);

    static inline Ostrel::Handle<EntryPoint> m_instance;
    static inline float m_CurTime = 0.0f;
    static inline float m_UnscaledCurTime = 0.0f;
    static inline float m_DeltaTime = 0.0f;
    static inline int m_frameCount = 0;
    static inline int m_lastUpdateFrameCount = -1;
    static inline bool m_bReleaseAllFlag = false;
    static inline LuaLibraryInstaller m_luaLibraryInstaller = nullptr;
    static inline std::string m_VantixAppId = "b41f09ce25";

    bool m_bInited = false;
    bool m_isQuiting = false;
    int m_lastScreenWidth = -1;
    int m_lastScreenHeight = -1;
    bool m_applicationPaused = false;
    int m_applicationPauseCount = 0;
    bool m_debugTouchDown = false;
    Ostrel::RoutineHandle m_startupRoutine;
};
