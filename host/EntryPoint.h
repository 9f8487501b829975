// EntryPoint: the entry component, the one component that the engine creates
// on the entry scene object. It brings the game up (the Lua state and the
// start-up routine up to Lua StartGame), drives the Lua scripts every frame
// together with its two companions, forwards screen-size changes and the
// escape key to Lua, and handles pause, quit and the release-all request.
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

#include <functional>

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

    // ---- Start-up ----
    // The creation step, run by the engine's creation callback: sets
    // Instance, adds the companions, sets the resume marks, creates the Lua
    // state and starts the start-up routine (its first step runs at once).
    void Init();
    // Creates the one Lua state (wLua::L) with every bound class registered;
    // runs while there is none (at creation, and after the game stop).
    void CreateLuaState();
    // The Lua part of the post-update routine: module base folder "Lua",
    // LuaState::Preload, package.loaded.EntryPointConfig, the preload module
    // stepped once per frame until it returns true, the game-data send
    // filter, Lua StartGame. A failed step ends it with the game not started.
    Ostrel::Routine StartGame_PostUpdate();
    const Ostrel::RoutineHandle& StartupRoutine() const { return m_startupRoutine; }
    // Publishes package.loaded.EntryPointConfig.
    void SetupEntryPointConfig();

    // ---- Frame steps ----
    // First step of every frame (run by EntryPointEarlyUpdate).
    void EarlyUpdate();
    // Run by EntryPointLastUpdate after every other component's update.
    void LastUpdate();
    // Screen-size changes and the escape key to Lua.
    void ProvideEventToLua();
    // The resume detection and the marks of EntryPointCache.
    void UpdateEntryPointCache();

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
    void Awake() override { Init(); }
    // The main step.
    void Update() override;
    // The late step.
    void LateUpdate() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override { HandleQuit(); }

private:
    // The quit handling: Lua OnApplicationQuit when it exists, else KillGame.
    void HandleQuit();

    static inline Ostrel::Handle<EntryPoint> m_instance;
    static inline float m_CurTime = 0.0f;
    static inline float m_UnscaledCurTime = 0.0f;
    static inline float m_DeltaTime = 0.0f;
    static inline int m_frameCount = 0;
    static inline int m_lastUpdateFrameCount = -1;
    static inline bool m_bReleaseAllFlag = false;

    bool m_bInited = false;
    bool m_isQuiting = false;
    int m_lastScreenWidth = -1;
    int m_lastScreenHeight = -1;
    bool m_applicationPaused = false;
    int m_applicationPauseCount = 0;
    Ostrel::RoutineHandle m_startupRoutine;
};
