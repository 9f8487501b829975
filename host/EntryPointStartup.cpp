// The start-up of the entry component: the creation step, the Lua state and
// the post-update routine from the game core's initialisation to Lua
// StartGame.
#include "host/EntryPoint.h"
#include "host/EntryPointCache.h"
#include "host/EntryPointEarlyUpdate.h"
#include "host/EntryPointLastUpdate.h"
#include "host/EntryPointLua.h"
#include "host/EntryPointTimers.h"
#include "host/KTGame.h"
#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "net/KTGameSession.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "resources/AFileWrapper.h"
#include "scriptlib/GameLuaInterface.h"
#include "util/KTUtility.h"

#include <memory>
#include <sstream>
#include <string>

namespace
{

constexpr const char* kRequirePreload = "return require [[preload]]";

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
    text << Ostrel::Time::RealtimeSinceStartup();
    return text.str();
}

// Runs a step of the routine: its result, or false after logging a host
// failure as an error with the Lua traceback.
template <class Step> bool RunStep(Step&& step)
{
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
        const int count = LuaDLL::lua_rawlen(L, -1);
        for (int i = 1; i <= count; ++i)
        {
            LuaDLL::lua_rawgeti(L, -1, i);
            const int id = LuaDLL::lua_tointeger(L, -1);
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

void EntryPoint::Init()
{
    m_instance = Ostrel::Handle<EntryPoint>(this);
    EntryPointTimers::Attach(*this);
    m_onTickGame = [](float deltaTime) { KTGame::Instance().Tick(deltaTime); };
    m_onLateTickGame = [] { KTGame::Instance().LateTick(m_DeltaTime); };
    GetSceneObject()->AddComponent<EntryPointEarlyUpdate>();
    GetSceneObject()->AddComponent<EntryPointLastUpdate>();
    const double now = KTUtility::GetTime();
    EntryPointCache::SetLastUpdateTime(now);
    EntryPointCache::SetLastResumeTime(now - kInitialResumeAge);
    CreateLuaState();
    m_startupRoutine = StartRoutine(StartGame_PostUpdate());
}

void EntryPoint::CreateLuaState()
{
    wLua::L = std::make_unique<LuaState>();
    LuaProtectedCall(wLua::L->L(), 0, 0,
                     [](lua_State* L)
                     {
                         LuaStatic::MakeObjectReferenceTable(L);
                         return 0;
                     });
    wLua::L->RegisterHLFuncs();
    LuaProtectedCall(wLua::L->L(), 0, 0,
                     [](lua_State* L)
                     {
                         GameLuaInterface::Register(L);
                         return 0;
                     });
}

Ostrel::Routine EntryPoint::StartGame_PostUpdate()
{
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
    if (ShowPrologue() && IsOrvelFileLoadStatsEnabled())
        AFileWrapper::exp_af_start_res_loading_stats();
    co_yield nullptr;
    if (!sameState())
        co_return;

    LuaStatic::SetBaseDir(MakeKTString(LuaPath));
    if (!RunStep([lua] { return lua->Preload(); }))
    {
        LogNotStarted("LuaState.Preload");
        co_return;
    }
    co_yield nullptr;
    if (!sameState())
        co_return;

    lua_State* L = lua->L();
    const int height = LuaDLL::lua_gettop(L);
    const bool required = RunStep(
        [&]
        {
            SetupEntryPointConfig();
            if (LuaStatic::loadbuffer(L, kRequirePreload, kRequirePreload) != LUA_OK)
            {
                Ostrel::EngineLog::LogError("LuaError: " + EntryPointLua::TextAt(L, -1));
                LuaDLL::lua_settop(L, height);
                return false;
            }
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
        LuaDLL::lua_pushvalue(L, height + 1);
        if (!lua->Call(0, 1))
        {
            LuaDLL::lua_settop(L, height);
            LogNotStarted("the preload step");
            co_return;
        }
        const bool done = LuaDLL::lua_toboolean(L, -1);
        LuaDLL::lua_pop(L, 1);
        if (done)
            LuaDLL::lua_settop(L, height);
        co_yield nullptr;
        if (!sameState())
            co_return;
        if (done)
            break;
    }
    Ostrel::EngineLog::Log("After require preload: " + RealTimeText());

    const bool filtered = RunStep(
        [L, lua]
        {
            EntryPointLua::PushGlobal(L, "GetGameDataSendFilter");
            if (!lua->Call(0, 1))
                return false;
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

    RunStep(
        [L, lua]
        {
            EntryPointLua::PushGlobal(L, "StartGame");
            return lua->Call(0);
        });
    m_bInited = true;
}
