// Registration and bound member calls.
//   BM_RegisterNewState: a new Lua state with the bridge's registry tables
//     and every class of the registration list registered (three passes and
//     the enum tables), then closed.
//   BM_BoundMemberThroughBase / BM_PlainCFunction: a generated member
//     function of a base class called on a derived object (typed self check,
//     the host call, the result pushed) against a plain C function that
//     reads the same object handle and pushes the same number, in the same
//     run. The ratio is the binder's cost (aim: 1.2). Both are looked up
//     once; BM_BoundMemberMethodSyntax adds the member lookup of obj:Get()
//     through the class table chain.
#include "luabridge/LuaBind.h"
#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/LuaStringToTypeMapper.h"
#include "luabridge/Lua_Register.h"

#include <benchmark/benchmark.h>

namespace BenchTypes
{

class Base : public HostObject
{
public:
    const HostType& GetHostType() const override;
    int Get() const { return m_value; }
    int m_value = 42;
};

class Derived final : public Base
{
public:
    const HostType& GetHostType() const override;
};

} // namespace BenchTypes

KT_HOST_TYPE(BenchTypes::Base);
KT_HOST_TYPE(BenchTypes::Derived);
KT_BIND_CLASS(BenchTypes::Base, HostObject, "BenchTypes.Base", true,
              LuaBind::Method<&BenchTypes::Base::Get>("Get"));
KT_BIND_CLASS(BenchTypes::Derived, BenchTypes::Base, "BenchTypes.Derived", true);

const HostType& BenchTypes::Base::GetHostType() const
{
    return TypeOf<Base>();
}

const HostType& BenchTypes::Derived::GetHostType() const
{
    return TypeOf<Derived>();
}

namespace
{

constexpr int kCallsPerIteration = 1000;

void BM_RegisterNewState(benchmark::State& state)
{
    for (auto _ : state)
    {
        LuaState host;
        LuaStatic::MakeObjectReferenceTable(host.L());
        host.RegisterHLFuncs();
        host.Close();
        host.ClearHLFuncs();
    }
}
BENCHMARK(BM_RegisterNewState)->Unit(benchmark::kMicrosecond);

// The plain function: the object behind the handle at 1, its value pushed.
int PlainGet(lua_State* L)
{
    ObjectRef object;
    LuaStatic::RawGetObj(LuaDLL::lua_touserdata(L, 1), object);
    LuaDLL::lua_pushinteger(L, static_cast<const BenchTypes::Base*>(object.GetHostObject().get())->m_value);
    return 1;
}

class CallFixture
{
public:
    CallFixture()
    {
        L = m_host.L();
        LuaStatic::MakeObjectReferenceTable(L);
        static const HostType* const types[] = {&TypeOf<HostObject>(), &TypeOf<BenchTypes::Base>(),
                                                &TypeOf<BenchTypes::Derived>()};
        LuaProtectedCall(L, 0, 0,
                         [](lua_State* L)
                         {
                             Lua_Register::Initialize(L, types);
                             return 0;
                         });
        LuaStringToTypeMapper::FinishAddingClassType();
        LuaStatic::AddSceneObject2Lua(L, std::make_shared<BenchTypes::Derived>());
        LuaDLL::lua_setglobal(L, "obj");
        LuaDLL::lua_pushcfunction(L, &PlainGet);
        LuaDLL::lua_setglobal(L, "plainGet");
    }
    ~CallFixture()
    {
        m_host.Close();
        m_host.ClearHLFuncs();
    }

    void Run(benchmark::State& state, const char* loop)
    {
        const std::string chunk = std::string("local obj, plainGet, Derived = obj, plainGet, Derived\n") +
                                  "local get = Derived.Get\n" + "return function() for i = 1, " +
                                  std::to_string(kCallsPerIteration) + " do " + loop + " end end";
        LuaDLL::luaL_loadstring(L, chunk);
        if (LuaDLL::lua_pcall(L, 0, 1, 0) != LUA_OK)
        {
            state.SkipWithError("the loop does not load");
            return;
        }
        for (auto _ : state)
        {
            LuaDLL::lua_pushvalue(L, -1);
            if (LuaDLL::lua_pcall(L, 0, 0, 0) != LUA_OK)
            {
                state.SkipWithError(LuaDLL::lua_tostring(L, -1)->c_str());
                return;
            }
        }
        state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
    }

private:
    LuaState m_host;
    lua_State* L = nullptr;
};

void BM_PlainCFunction(benchmark::State& state)
{
    CallFixture fixture;
    fixture.Run(state, "plainGet(obj)");
}
BENCHMARK(BM_PlainCFunction);

void BM_BoundMemberThroughBase(benchmark::State& state)
{
    CallFixture fixture;
    fixture.Run(state, "get(obj)");
}
BENCHMARK(BM_BoundMemberThroughBase);

void BM_BoundMemberMethodSyntax(benchmark::State& state)
{
    CallFixture fixture;
    fixture.Run(state, "obj:Get()");
}
BENCHMARK(BM_BoundMemberMethodSyntax);

} // namespace
