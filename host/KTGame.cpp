// The game core's construction, frame step, device information, auto-connect
// and reset.
#include "host/KTGame.h"

#include "host/EntryPoint.h"
#include "host/EntryPointLua.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaState.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Time.h"
#include "util/StopGameCleaner.h"

#include <algorithm>
#include <exception>
#include <string>

namespace
{
[[maybe_unused]] const bool s_resetRegistered = StopGameCleaner::Register(&KTGame::ClearStaticState);
} // namespace

KTGame& KTGame::Instance()
{
    if (!m_instance)
        m_instance = std::make_unique<KTGame>();
    return *m_instance;
}

KTGame::KTGame()
{
    // Both hooks look up the entry component when they are called, so they follow it if it appears
    // or changes after construction, and they hold no pointer to this object.
    InputCtrl.SetHostHooks([] { return EntrySettings().Platform() == VersionMode::Platform::WINDOWS; },
                           []
                           {
                               if (EntryPoint* entry = EntryPoint::Instance())
                                   entry->OnDebugTouch();
                           });
}

bool KTGame::Tick(float fDeltaTime)
{
    if (!InputCtrl.Tick(fDeltaTime))
        Ostrel::EngineLog::Log("Failed to tick input control");
    TimeMgr.Tick(fDeltaTime);
    return true;
}

std::string KTGame::GenerateDeviceInfo()
{
    constexpr const char* kUnknown = "<unknown>";
    if (!wLua::L)
    {
        Ostrel::EngineLog::LogError("LuaError: try to GenerateDeviceInfo when lua state not initialized");
        return kUnknown;
    }
    lua_State* L = wLua::L->L();
    // The stack height on entry is put back on each path below, whether the push throws, the call
    // fails or it succeeds.
    const int height = LuaDLL::lua_gettop(L);
    try
    {
        EntryPointLua::PushGlobalToCall(L, "GenerateDeviceInfo");
    }
    catch (const std::exception& error)
    {
        LuaDLL::lua_settop(L, height);
        Ostrel::EngineLog::LogError(std::string("LuaError: ") + error.what());
        return kUnknown;
    }
    // On failure lua_pcall leaves the error message where the single result would be, so the next
    // line reads either one from the top. It must do so before lua_settop removes it.
    const int status = LuaDLL::lua_pcall(L, 0, 1, 0);
    std::string text = EntryPointLua::TextAt(L, -1);
    LuaDLL::lua_settop(L, height);
    if (status != LUA_OK)
    {
        Ostrel::EngineLog::LogError("LuaError: " + text);
        return kUnknown;
    }
    return text;
}

void KTGame::InitAutoConnect()
{
    AutoConnectChecker.EventTrigger = [this] { AutoConnect(); };
    // Restart clears the elapsed time but keeps the 2-second period given at construction.
    AutoConnectChecker.Restart();
    AutoConnectChecker.SetLoop(true);
}

void KTGame::UpdateAutoConnect()
{
    const float now = Ostrel::Time::RealtimeSinceStartup();
    // A stored 0 marks that no update has run yet. Later, with 10.0 stored and 10.5 now, dt is
    // 0.5, and an AutoConnectTTL of 0.3 stops at 0 instead of going to -0.2.
    const float dt = m_fLastRealtimeSinceStartup == 0.0f ? 0.0f : now - m_fLastRealtimeSinceStartup;
    AutoConnectTTL = std::max(AutoConnectTTL - dt, 0.0f);
    AutoConnectChecker.Tick(dt);
    m_fLastRealtimeSinceStartup = now;
}

void KTGame::ClearStaticState()
{
    // KTGame declares no destructor that would close the packs, so Release has to run before the
    // object is dropped.
    if (m_instance)
        m_instance->Release();
    m_instance.reset();
}
