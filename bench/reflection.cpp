// Cost of the reflection path against the bound member: the same method
// (TestClass.Echo on one object) called 1000 times per iteration from Lua
// as a bound member of the class table and through a LuaMethodInfo's
// Invoke, in one run. The ratio BM_EchoByReflection / BM_EchoBoundMember is
// the reflection path's overhead (argument conversion, boxed host values,
// the result array).
#include "fixtures/TestClass.h"
#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/LuaStringToTypeMapper.h"
#include "luabridge/Lua_Register.h"
#include "luabridge/reflection/HostTypeObject.h"
#include "luabridge/reflection/LuaMethodInfo.h"
#include "luabridge/reflection/ReflectionUtils.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace
{

class ReflectionFixture
{
public:
    ReflectionFixture()
    {
        L = m_host.L();
        LuaStatic::MakeObjectReferenceTable(L);
        static const HostType* const types[] = {
            &TypeOf<HostObject>(), &TypeOf<HostTypeObject>(), &TypeOf<LuaReflection::LuaMethodInfo>(),
            &TypeOf<LuaReflection::ReflectionUtils>(), &TypeOf<TestNamespace::TestClass>()};
        LuaProtectedCall(L, 0, 0,
                         [](lua_State* L)
                         {
                             Lua_Register::Initialize(L, types);
                             return 0;
                         });
        LuaStringToTypeMapper::FinishAddingClassType();
        if (!m_host.DoString("tc = TestClass.TestClass() "
                             "echo = ReflectionUtils.GetMethodInfo('TestNamespace.TestClass', 'Echo')",
                             false))
            throw std::runtime_error("set-up failed");
    }
    ~ReflectionFixture()
    {
        m_host.Close();
        m_host.ClearHLFuncs();
        LuaStatic::Clear();
        LuaStringToTypeMapper::Clear();
    }

    void Run(benchmark::State& state, const char* loop)
    {
        if (!m_host.DoString(std::string("function loop() for i = 1, 1000 do ") + loop + " end end", false))
            throw std::runtime_error("loop failed");
        for (auto _ : state)
        {
            LuaDLL::lua_getglobal(L, "loop");
            if (LuaDLL::lua_pcall(L, 0, 0, 0) != LUA_OK)
                throw std::runtime_error("loop failed");
        }
        state.SetItemsProcessed(state.iterations() * 1000);
    }

private:
    LuaState m_host;
    lua_State* L = nullptr;
};

void BM_EchoBoundMember(benchmark::State& state)
{
    ReflectionFixture fixture;
    fixture.Run(state, "tc:Echo('x')");
}

void BM_EchoByReflection(benchmark::State& state)
{
    ReflectionFixture fixture;
    fixture.Run(state, "echo:Invoke(tc, 'x')");
}

} // namespace

BENCHMARK(BM_EchoBoundMember);
BENCHMARK(BM_EchoByReflection);
