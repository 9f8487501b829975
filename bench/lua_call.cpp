// Cost of the host's logged call into Lua: three empty Lua global functions
// called through LuaState::Call, against plain lua_getglobal + lua_pcall
// with the same kind of traceback message handler, in the same run.
//   BM_PlainPcall: the plain idiom of a host call with a handler (push the
//     handler, push the global, lua_pcall, pop the handler). The ratio
//     BM_HostLoggedCall / BM_PlainPcall is the host's overhead (aim: 1.2).
//   BM_PlainPcallResidentHandler: the handler pushed once and left on the
//     stack, the lower bound of any call with a handler.
// The same three ticks in one whole engine frame:
//   BM_EngineFrameEntryPoint: the started entry component and its companions
//     (protected global lookups, logged calls, frame-time cache, resume
//     marks) against BM_EngineFramePlainCalls, one component that makes the
//     three plain calls in its Update and LateUpdate.
#include "host/EntryPoint.h"
#include "luabridge/LuaState.h"
#include "platform/engine/Application.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"
#include "platform/native/PackageFileExports.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

constexpr const char* kGlobals[] = {"EarlyTickGame", "TickGame", "LateTickGame"};

// The handler of a plain protected call: the error with a traceback.
int TracebackHandler(lua_State* L)
{
    luaL_traceback(L, L, LuaDLL::lua_tolstring(L, 1, nullptr), 1);
    return 1;
}

void DefineGlobals(LuaState& host)
{
    host.DoString("function EarlyTickGame() end function TickGame() end function LateTickGame() end", false);
}

void BM_HostLoggedCall(benchmark::State& state)
{
    LuaState host;
    DefineGlobals(host);
    lua_State* L = host.L();
    for (auto _ : state)
    {
        for (const char* name : kGlobals)
        {
            LuaDLL::lua_getglobal(L, name);
            benchmark::DoNotOptimize(host.Call(0));
        }
    }
}
BENCHMARK(BM_HostLoggedCall);

void BM_PlainPcall(benchmark::State& state)
{
    LuaState host;
    DefineGlobals(host);
    lua_State* L = host.L();
    for (auto _ : state)
    {
        for (const char* name : kGlobals)
        {
            LuaDLL::lua_pushcfunction(L, TracebackHandler);
            LuaDLL::lua_getglobal(L, name);
            benchmark::DoNotOptimize(LuaDLL::lua_pcall(L, 0, 0, -2));
            LuaDLL::lua_pop(L, 1);
        }
    }
}
BENCHMARK(BM_PlainPcall);

void BM_PlainPcallResidentHandler(benchmark::State& state)
{
    LuaState host;
    DefineGlobals(host);
    lua_State* L = host.L();
    LuaDLL::lua_pushcfunction(L, TracebackHandler);
    const int handler = LuaDLL::lua_gettop(L);
    for (auto _ : state)
    {
        for (const char* name : kGlobals)
        {
            LuaDLL::lua_getglobal(L, name);
            benchmark::DoNotOptimize(LuaDLL::lua_pcall(L, 0, 0, handler));
        }
    }
}
BENCHMARK(BM_PlainPcallResidentHandler);

// A game folder with the value modules, a one-step preload and empty ticks,
// mounted as package layer 0 while it lives.
class BenchGame
{
public:
    BenchGame() : m_root(std::filesystem::temp_directory_path() / "kt_bench_lua_call")
    {
        std::filesystem::remove_all(m_root);
        for (const char* type : {"Vector2", "Vector3", "Vector4", "Color", "Rect"})
        {
            std::string module = type;
            for (char& c : module)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            Write("types/" + module + ".lua", std::string("local T = { __wlua_sp_type = '") + type +
                                                  "' } function _" + type +
                                                  "Ctor_() return setmetatable({}, T) end");
        }
        Write("preload.lua", "return function() require 'main' return true end");
        Write("main.lua", "function GetGameDataSendFilter() return {} end function StartGame() end "
                          "function EarlyTickGame() end function TickGame() end function LateTickGame() end");
        // The version records the start-up reads, and the game folder as the
        // assets folder.
        WriteFile("Data/StreamingAssets/config/local_version.xml",
                  R"(<local_version value="1"><description name="1" content="bench"/></local_version>)");
        WriteFile("Data/StreamingAssets/config/update_entry.xml",
                  "<update_entry><dir_server/></update_entry>");
        Ostrel::Application::SetRootFolder(m_root.string());
        Ostrel::Application::SetPersistentDataPath(m_root.string());
        exp_af_RemoveAllPackageLayers();
        exp_af_InitPackageLayer(0, m_root.string().c_str(), 1);
    }
    ~BenchGame()
    {
        exp_af_RemoveAllPackageLayers();
        std::filesystem::remove_all(m_root);
    }

private:
    void Write(const std::string& relative, const std::string& text) const
    {
        WriteFile("Lua/" + relative, text);
    }
    void WriteFile(const std::string& relative, const std::string& text) const
    {
        const std::filesystem::path file = m_root / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    std::filesystem::path m_root;
};

void ResetEngine()
{
    Ostrel::EngineLog::SetEchoToStderr(false);
    Ostrel::Engine::Instance().Reset();
}

void BM_EngineFrameEntryPoint(benchmark::State& state)
{
    ResetEngine();
    const BenchGame game;
    EntryPoint* entry = Ostrel::SceneObject::Create("EntryPoint")->AddComponent<EntryPoint>();
    Ostrel::Engine& engine = Ostrel::Engine::Instance();
    for (int i = 0; i < 100 && !entry->IsInited(); ++i)
        engine.RunFrame();
    if (!entry->IsInited())
        state.SkipWithError("the game did not start");
    for (auto _ : state)
        engine.RunFrame();
    ResetEngine();
    if (wLua::L)
        wLua::L->ClearHLFuncs(); // as the game stop does, for the next run
    wLua::L.reset();
}
BENCHMARK(BM_EngineFrameEntryPoint);

// The three ticks as plain calls: early and main in Update, late in LateUpdate.
class PlainTicks : public Ostrel::Behaviour
{
public:
    lua_State* L = nullptr;

protected:
    void Update() override
    {
        Call("EarlyTickGame");
        Call("TickGame");
    }
    void LateUpdate() override { Call("LateTickGame"); }

private:
    void Call(const char* name) const
    {
        LuaDLL::lua_pushcfunction(L, TracebackHandler);
        LuaDLL::lua_getglobal(L, name);
        LuaDLL::lua_pushnumber(L, 0.02);
        benchmark::DoNotOptimize(LuaDLL::lua_pcall(L, 1, 0, -3));
        LuaDLL::lua_pop(L, 1);
    }
};

void BM_EngineFramePlainCalls(benchmark::State& state)
{
    ResetEngine();
    LuaState host;
    DefineGlobals(host);
    Ostrel::SceneObject::Create("Plain")->AddComponent<PlainTicks>()->L = host.L();
    Ostrel::Engine& engine = Ostrel::Engine::Instance();
    engine.RunFrame(); // Start out of the way
    for (auto _ : state)
        engine.RunFrame();
    ResetEngine();
}
BENCHMARK(BM_EngineFramePlainCalls);

} // namespace
