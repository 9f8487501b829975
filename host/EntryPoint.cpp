// The frame loop of the entry component: the early, main, last and late
// steps, the event forwarding, the resume detection, pause and quit.
#include "host/EntryPoint.h"

#include "host/EntryPointCache.h"
#include "host/EntryPointLua.h"
#include "luabridge/LuaState.h"
#include "platform/engine/Application.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Input.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Time.h"
#include "util/KTUtility.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace
{

// With the status of a failed run's quit, 0 otherwise.
void ExitProcessNow()
{
    // std::_Exit runs no exit handlers or static destructors and need not flush open streams, so
    // buffered output is written out first.
    std::fflush(nullptr);
    std::_Exit(Ostrel::Application::ExitStatus());
}

EntryPoint::ProcessExitFunc& ProcessExit()
{
    static EntryPoint::ProcessExitFunc s_exit = ExitProcessNow;
    return s_exit;
}

template <class Slot, class... Args> void RunSlot(const Slot& slot, Args... args)
{
    if (slot)
        slot(args...);
}

} // namespace

bool EntryPoint::IsAfterLastUpdate()
{
    // Holds from LastUpdate until the engine's frame count moves on, so it is still true during
    // the same frame's LateUpdate.
    return m_lastUpdateFrameCount == Ostrel::Time::FrameCount();
}

void EntryPoint::KillGame()
{
    ProcessExit()();
}

void EntryPoint::SetProcessExit(ProcessExitFunc exitFunc)
{
    // An empty function is turned into the default here, so KillGame can call the stored one
    // without a check.
    ProcessExit() = exitFunc ? std::move(exitFunc) : ProcessExitFunc(ExitProcessNow);
}

void EntryPoint::EarlyUpdate()
{
    // Filled before the start-up check, so the cached times are also current while the game is
    // still coming up.
    m_CurTime = Ostrel::Time::ScaledTime();
    m_UnscaledCurTime = Ostrel::Time::UnscaledTime();
    m_DeltaTime = Ostrel::Time::DeltaTime();
    m_frameCount = Ostrel::Time::FrameCount();
    RunSlot(m_onProcessGameAssistantInput);
    if (!m_bInited)
        return;
    try
    {
        EntryPointLua::CallTick("EarlyTickGame", m_DeltaTime);
    }
    catch (...)
    {
        EntryPointLua::LogFailureWithTraceback();
    }
}

void EntryPoint::Update()
{
    // The beat comes before every early return, so the watchdog is fed during start-up too.
    RunSlot(m_onBeatDeadLockWatchdog);
    UpdateEntryPointCache();
    if (!m_bInited)
        return;
    // The quit handler goes first, while the scene object and resources still exist. If it ends
    // the process, the destroy and unload never happen; otherwise the return keeps this frame from
    // ticking a game that is being taken down.
    if (m_bReleaseAllFlag)
    {
        HandleQuit();
        Ostrel::Object::Destroy(GetSceneObject());
        RunSlot(m_onUnloadAllResources);
        return;
    }
    // Has its own try block so that a failing event handler does not cost the frame its timers and
    // ticks.
    try
    {
        ProvideEventToLua();
    }
    catch (...)
    {
        EntryPointLua::LogFailureWithTraceback();
    }
    try
    {
        // Timers, game core and Lua share one try block: a throw in one skips those after it for
        // this frame, and the next frame runs them all again.
        RunSlot(m_onTickTimers);
        RunSlot(m_onTickGame, m_DeltaTime);
        EntryPointLua::CallTick("TickGame", m_DeltaTime);
    }
    catch (...)
    {
        EntryPointLua::LogFailureWithTraceback();
    }
}

void EntryPoint::LastUpdate()
{
    m_lastUpdateFrameCount = Ostrel::Time::FrameCount();
}

void EntryPoint::LateUpdate()
{
    if (!m_bInited)
        return;
    try
    {
        RunSlot(m_onLateTickGame);
        EntryPointLua::CallTick("LateTickGame", m_DeltaTime);
        RunSlot(m_onTickLateTimers);
    }
    catch (...)
    {
        EntryPointLua::LogFailureAsException();
    }
}

void EntryPoint::ProvideEventToLua()
{
    if (!wLua::L)
        return;
    LuaState& lua = *wLua::L;

    const int width = Ostrel::Screen::Width();
    const int height = Ostrel::Screen::Height();
    if (width != m_lastScreenWidth || height != m_lastScreenHeight)
    {
        const int oldWidth = std::exchange(m_lastScreenWidth, width);
        const int oldHeight = std::exchange(m_lastScreenHeight, height);
        // The stored size starts at -1, so the first call only records it. A later turn from
        // 1920x1080 to 1080x1920 passes 1920, 1080, 1080, 1920 to Lua.
        if (oldWidth >= 0 && oldHeight >= 0)
        {
            lua_State* L = lua.L();
            const int top = LuaDLL::lua_gettop(L);
            if (EntryPointLua::PushGlobalFunction(L, "OnScreenSizeChange"))
            {
                LuaDLL::lua_pushinteger(L, oldWidth);
                LuaDLL::lua_pushnumber(L, oldHeight);
                LuaDLL::lua_pushnumber(L, width);
                LuaDLL::lua_pushnumber(L, height);
                if (!lua.PCall(4, 0))
                    Ostrel::EngineLog::LogError("LuaError: failed to call OnScreenSizeChange: " +
                                                EntryPointLua::TextAt(L, -1));
            }
            // Drops whatever the lookup or a failed call left behind, so the stack does not grow
            // from frame to frame.
            LuaDLL::lua_settop(L, top);
        }
    }

    const bool escapeDown = Ostrel::Input::GetKeyDown(Ostrel::KeyCode::Escape);
    // Lua gets true for a press and false for a release; when both fall in one frame there is a
    // single call, with true.
    if (escapeDown || Ostrel::Input::GetKeyUp(Ostrel::KeyCode::Escape))
    {
        lua_State* L = lua.L();
        const int top = LuaDLL::lua_gettop(L);
        if (EntryPointLua::PushGlobalFunction(L, "OnEscapeKey"))
        {
            LuaDLL::lua_pushboolean(L, escapeDown);
            lua.Call(1);
        }
        LuaDLL::lua_settop(L, top);
    }
}

void EntryPoint::UpdateEntryPointCache()
{
    const double now = KTUtility::GetTime();
    // Must be measured before the mark is overwritten below. The log shows whole seconds, cut off:
    // a gap of 75.9 s reads as 75 s.
    const double gap = now - EntryPointCache::LastUpdateTime();
    if (gap > EntryPointCache::ResumeGapSeconds)
    {
        Ostrel::EngineLog::Log("EntryPoint just resumed after " +
                               std::to_string(static_cast<std::int64_t>(gap)) + " s");
        EntryPointCache::SetLastResumeTime(now);
    }
    EntryPointCache::SetLastUpdateTime(now);
    EntryPointCache::frameCount = Ostrel::Time::FrameCount();
}

void EntryPoint::OnApplicationPause(bool paused)
{
    m_applicationPaused = paused;
    // Counts pauses but not resumes, so it goes up once for a full pause and resume.
    if (paused)
        ++m_applicationPauseCount;
    // Runs before the start-up check, so the tick counting also halts for a pause during start-up.
    RunSlot(m_onPauseDeadLockWatchdog, paused);
    try
    {
        RunSlot(m_onPauseGameAssistantInput, paused);
    }
    catch (...)
    {
        EntryPointLua::LogFailureAsException();
    }
    if (!m_bInited || !wLua::L)
        return;
    try
    {
        LuaState& lua = *wLua::L;
        lua_State* L = lua.L();
        EntryPointLua::PushGlobalToCall(L, "OnApplicationPause");
        LuaDLL::lua_pushboolean(L, paused);
        lua.Call(1);
    }
    catch (...)
    {
        EntryPointLua::LogFailureAsException();
    }
}

void EntryPoint::HandleQuit()
{
    // Set before any handler runs, so code called from here on already sees the quit.
    m_isQuiting = true;
    try
    {
        RunSlot(m_onStopGameAssistantInput);
    }
    catch (...)
    {
        EntryPointLua::LogFailureAsException();
    }
    if (wLua::L)
    {
        try
        {
            LuaState& lua = *wLua::L;
            // Only a handler that returns normally keeps the process alive past this method. With
            // no Lua state, no such function or an exception, control falls through to KillGame.
            if (EntryPointLua::PushGlobalFunction(lua.L(), "OnApplicationQuit"))
            {
                lua.Call(0);
                return;
            }
        }
        catch (...)
        {
            // A lookup that raises finds no function: the process ends below.
            EntryPointLua::LogFailureWithTraceback();
        }
    }
    KillGame();
}
