// What scripts do most often with bound objects, timed from a Lua loop, each
// against the same operation bound with the plain Lua C API in the same run
// (compare each pair's "op" counter, the time of one operation):
//   HostLoop/MethodCall    vs PlainLoop/MethodCall    obj:Get() (plain: the
//                                                     methods table as __index)
//   HostLoop/PropertyRead  vs PlainLoop/PropertyRead  x = obj.Value (plain: a C
//   HostLoop/PropertyWrite vs PlainLoop/PropertyWrite __index / __newindex)
//   HostLoop/StaticCall    vs PlainLoop/StaticCall    Class.StaticAdd(1, 2)
//                                                     (plain: a table of C
//                                                     functions)
//   BM_HostNewObject       vs BM_PlainNewObject       a C function that returns
//                                                     a new object, 2 million
//                                                     times with the collector
//                                                     running (plain: a
//                                                     userdata holding the
//                                                     object, with __gc)
//   BM_PlainNewObjectWeakIdentity: the plain new object also kept in a weak
//                                   identity table, as the host's handles are
// The new-object pair also reports the most objects alive at once
// ("peak_live"), sampled every 100,000 calls: how far the collector lags.
#include "bench/support/BenchBridgeState.h"
#include "luabridge/LuaBind.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

class AccessObject final : public HostObject
{
public:
    int Get() const { return m_value; }
    int GetValue() const { return m_value; }
    void SetValue(int value) { m_value = value; }
    static int StaticAdd(int a, int b) { return a + b; }
    static std::shared_ptr<AccessObject> Make() { return std::make_shared<AccessObject>(); }

    const HostType& GetHostType() const override;

private:
    int m_value = 3;
};

KT_HOST_TYPE(AccessObject);
KT_BIND_CLASS(AccessObject, HostObject, "BenchAccess.AccessObject", true,
              LuaBind::Method<&AccessObject::Get>("Get"),
              LuaBind::Property<&AccessObject::GetValue, &AccessObject::SetValue>("Value"),
              LuaBind::StaticMethod<&AccessObject::StaticAdd>("StaticAdd"),
              LuaBind::StaticMethod<&AccessObject::Make>("Make"));

const HostType& AccessObject::GetHostType() const
{
    return TypeOf<AccessObject>();
}

namespace
{

constexpr int kLoop = 10000;
constexpr int kNewObjects = 2000000;
constexpr int kNewObjectsPerSample = 100000;

// The loops, each a global function of the loop count over the globals obj,
// Class and make.
constexpr const char* kLoops = R"lua(
function MethodCall(n) local o = obj for i = 1, n do o:Get() end end
function PropertyRead(n) local o, x = obj for i = 1, n do x = o.Value end end
function PropertyWrite(n) local o = obj for i = 1, n do o.Value = 5 end end
function StaticCall(n) local C = Class for i = 1, n do C.StaticAdd(1, 2) end end
function NewObject(n) local make = make for i = 1, n do make() end end
)lua";

const HostType* const kAccessTypes[] = {&TypeOf<HostObject>(), &TypeOf<AccessObject>()};

// A Lua state with the bridge, AccessObject registered and the loops.
class AccessState : public BenchBridgeState
{
public:
    AccessState() : BenchBridgeState(kAccessTypes) { wLua::L->DoString(kLoops, false); }

    // The host's forms of the globals obj, Class and make.
    void UseHostBindings()
    {
        LuaStatic::AddSceneObject2Lua(L, std::make_shared<AccessObject>());
        LuaDLL::lua_setglobal(L, "obj");
        LuaDLL::lua_getglobal(L, "package");
        LuaDLL::lua_getfield(L, -1, "loaded");
        LuaDLL::lua_getfield(L, -1, "BenchAccess.AccessObject");
        LuaDLL::lua_pushvalue(L, -1);
        LuaDLL::lua_setglobal(L, "Class");
        LuaDLL::lua_getfield(L, -1, "Make");
        LuaDLL::lua_setglobal(L, "make");
        LuaDLL::lua_pop(L, 3);
    }

    // Calls the loop function name with n.
    void RunLoop(const char* name, int n)
    {
        LuaDLL::lua_getglobal(L, name);
        LuaDLL::lua_pushinteger(L, n);
        if (LuaDLL::lua_pcall(L, 1, 0, 0) != LUA_OK)
        {
            const KTString error = LuaDLL::lua_tostring(L, -1);
            LuaDLL::lua_pop(L, 1);
            throw std::runtime_error(error != nullptr ? *error : "loop failed");
        }
    }
};

// ---- The plain bindings ----
// Written against the raw C interface (lua.h's macros are not in scope
// beside LuaDLL.h).

constexpr const char* kPlainClass = "PlainAccess";
constexpr const char* kPlainNewClass = "PlainNew";
int s_plainLive = 0;

struct PlainObject
{
    int value = 3;
};

PlainObject* CheckPlain(lua_State* L)
{
    return static_cast<PlainObject*>(luaL_checkudata(L, 1, kPlainClass));
}

int PlainGet(lua_State* L)
{
    lua_pushinteger(L, CheckPlain(L)->value);
    return 1;
}

int PlainIndex(lua_State* L)
{
    PlainObject* object = CheckPlain(L);
    const char* key = luaL_checklstring(L, 2, nullptr);
    if (std::strcmp(key, "Value") == 0)
    {
        lua_pushinteger(L, object->value);
        return 1;
    }
    if (std::strcmp(key, "Get") == 0)
    {
        lua_pushcclosure(L, PlainGet, 0);
        return 1;
    }
    return 0;
}

int PlainNewIndex(lua_State* L)
{
    PlainObject* object = CheckPlain(L);
    if (std::strcmp(luaL_checklstring(L, 2, nullptr), "Value") != 0)
        return luaL_error(L, "cannot set");
    object->value = static_cast<int>(luaL_checkinteger(L, 3));
    return 0;
}

int PlainStaticAdd(lua_State* L)
{
    lua_pushinteger(L, luaL_checkinteger(L, 1) + luaL_checkinteger(L, 2));
    return 1;
}

using PlainHeld = std::shared_ptr<AccessObject>;

int PlainMake(lua_State* L)
{
    void* block = lua_newuserdata(L, sizeof(PlainHeld));
    new (block) PlainHeld(AccessObject::Make());
    ++s_plainLive;
    luaL_setmetatable(L, kPlainNewClass);
    return 1;
}

// PlainMake that also keeps the userdata in a weak-valued identity table
// (the registry's kPlainIdentity), keyed by its address, as a binding that
// finds an object's userdata again must.
constexpr const char* kPlainIdentity = "PlainIdentity";

int PlainMakeWithIdentity(lua_State* L)
{
    PlainMake(L);
    lua_getfield(L, LUA_REGISTRYINDEX, kPlainIdentity);
    lua_pushvalue(L, -2);
    lua_rawsetp(L, -2, lua_touserdata(L, -1));
    lua_settop(L, -2);
    return 1;
}

int PlainCollect(lua_State* L)
{
    static_cast<PlainHeld*>(lua_touserdata(L, 1))->~PlainHeld();
    --s_plainLive;
    return 0;
}

// Sets obj (methods table or C handlers as __index), Class and make.
void UsePlainBindings(lua_State* L, bool handlers)
{
    luaL_newmetatable(L, kPlainClass);
    if (handlers)
    {
        lua_pushcclosure(L, PlainIndex, 0);
        lua_setfield(L, -2, "__index");
        lua_pushcclosure(L, PlainNewIndex, 0);
        lua_setfield(L, -2, "__newindex");
    }
    else
    {
        lua_createtable(L, 0, 0);
        lua_pushcclosure(L, PlainGet, 0);
        lua_setfield(L, -2, "Get");
        lua_setfield(L, -2, "__index");
    }
    lua_settop(L, -2);
    new (lua_newuserdata(L, sizeof(PlainObject))) PlainObject();
    luaL_setmetatable(L, kPlainClass);
    lua_setglobal(L, "obj");

    lua_createtable(L, 0, 0);
    lua_pushcclosure(L, PlainStaticAdd, 0);
    lua_setfield(L, -2, "StaticAdd");
    lua_setglobal(L, "Class");

    luaL_newmetatable(L, kPlainNewClass);
    lua_pushcclosure(L, PlainCollect, 0);
    lua_setfield(L, -2, "__gc");
    lua_settop(L, -2);
    lua_pushcclosure(L, PlainMake, 0);
    lua_setglobal(L, "make");
}

// ---- The timed loops ----

void TimeLoop(benchmark::State& state, AccessState& lua, const char* loop)
{
    for (auto _ : state)
        lua.RunLoop(loop, kLoop);
    state.counters["op"] = benchmark::Counter(static_cast<double>(state.iterations()) * kLoop,
                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void HostLoop(benchmark::State& state, const char* loop)
{
    AccessState lua;
    lua.UseHostBindings();
    TimeLoop(state, lua, loop);
}

void PlainLoop(benchmark::State& state, const char* loop, bool handlers)
{
    AccessState lua;
    UsePlainBindings(lua.L, handlers);
    TimeLoop(state, lua, loop);
}

BENCHMARK_CAPTURE(PlainLoop, MethodCall, "MethodCall", false);
BENCHMARK_CAPTURE(HostLoop, MethodCall, "MethodCall");
BENCHMARK_CAPTURE(PlainLoop, PropertyRead, "PropertyRead", true);
BENCHMARK_CAPTURE(HostLoop, PropertyRead, "PropertyRead");
BENCHMARK_CAPTURE(PlainLoop, PropertyWrite, "PropertyWrite", true);
BENCHMARK_CAPTURE(HostLoop, PropertyWrite, "PropertyWrite");
BENCHMARK_CAPTURE(PlainLoop, StaticCall, "StaticCall", false);
BENCHMARK_CAPTURE(HostLoop, StaticCall, "StaticCall");

// kNewObjects calls of make in loops of kNewObjectsPerSample, with the
// automatic collector running; live() tells how many objects are alive.
template <class Live> void TimeNewObjects(benchmark::State& state, AccessState& lua, Live live)
{
    int peak = 0;
    for (auto _ : state)
    {
        for (int done = 0; done < kNewObjects; done += kNewObjectsPerSample)
        {
            lua.RunLoop("NewObject", kNewObjectsPerSample);
            peak = std::max(peak, live());
        }
    }
    state.counters["op"] = benchmark::Counter(static_cast<double>(state.iterations()) * kNewObjects,
                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["peak_live"] = peak;
}

void BM_PlainNewObject(benchmark::State& state)
{
    AccessState lua;
    UsePlainBindings(lua.L, false);
    s_plainLive = 0;
    TimeNewObjects(state, lua, [] { return s_plainLive; });
}
BENCHMARK(BM_PlainNewObject)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PlainNewObjectWeakIdentity(benchmark::State& state)
{
    AccessState lua;
    lua_State* L = lua.L;
    UsePlainBindings(L, false);
    lua_createtable(L, 0, 0);
    lua_createtable(L, 0, 1);
    lua_pushstring(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_setfield(L, LUA_REGISTRYINDEX, kPlainIdentity);
    lua_pushcclosure(L, PlainMakeWithIdentity, 0);
    lua_setglobal(L, "make");
    s_plainLive = 0;
    TimeNewObjects(state, lua, [] { return s_plainLive; });
}
BENCHMARK(BM_PlainNewObjectWeakIdentity)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_HostNewObject(benchmark::State& state)
{
    AccessState lua;
    lua.UseHostBindings();
    TimeNewObjects(state, lua, [] { return LuaStatic::GetObjCount(); });
}
BENCHMARK(BM_HostNewObject)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
