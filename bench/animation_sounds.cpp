// Cost of clip sound events reaching Lua: 10,000 sound events a frame through
// AnimationSoundHandler (duplicate test, the callback with its parameter,
// the sound name and the scene object, the record) against the same Lua
// calls made from C (the same pushes and the same protected call), in the
// same run, and the allocations of one handler frame after warm-up. The
// sounds cycle through three names, so none is a duplicate.
#include "anim/AnimationSoundHandler.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaRegistryRef.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>

namespace
{

constexpr int kEventsPerFrame = 10000;
constexpr const char* kCallback = "count = 0 function onSound(p, name, object) count = count + p end";

void BM_AnimationSoundEvents(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Ostrel::EngineLog::SetEchoToStderr(false);
    Ostrel::Engine& engine = Ostrel::Engine::Instance();
    engine.Reset();
    wLua::L = std::make_unique<LuaState>();
    lua_State* L = wLua::Current();
    LuaStatic::MakeObjectReferenceTable(L);
    wLua::L->RegisterHLFuncs();
    wLua::L->DoString(kCallback, false);

    Ostrel::SceneObject* model = Ostrel::SceneObject::Create("Model");
    auto* handler = model->AddComponent<OstrelAssist::AnimationSoundHandler>();
    LuaDLL::lua_getglobal(L, "onSound");
    std::shared_ptr<LuaRegistryRef> callback = LuaRegistryRef::CreateRef(L);
    LuaDLL::lua_pushnumber(L, 1);
    std::shared_ptr<LuaRegistryRef> parameter = LuaRegistryRef::CreateRef(L);
    handler->SetHandler(callback, parameter);
    const std::array<std::string, 3> names = {"step_left", "step_right", "breath"};

    const auto handlerFrame = [&]
    {
        for (int i = 0; i < kEventsPerFrame; ++i)
            handler->OnAnimationSound(names[static_cast<std::size_t>(i % 3)]);
    };
    const auto directFrame = [&]
    {
        for (int i = 0; i < kEventsPerFrame; ++i)
        {
            callback->PushValue(L);
            parameter->PushValue(L);
            LuaStatic::AddValue(L, names[static_cast<std::size_t>(i % 3)]);
            LuaStatic::AddSceneObject2Lua(L, model);
            LuaState::Call(L, 3, 0);
        }
    };
    for (int i = 0; i < 2; ++i)
    {
        handlerFrame();
        directFrame();
    }
    const std::size_t a0 = AllocationCounter::ThreadCount();
    handlerFrame();
    const std::size_t allocations = AllocationCounter::ThreadCount() - a0;
    Clock::duration handlerTime{}, directTime{};
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        directFrame();
        const auto t1 = Clock::now();
        handlerFrame();
        const auto t2 = Clock::now();
        directTime += t1 - t0;
        handlerTime += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    const double directUs = std::chrono::duration<double, std::micro>(directTime).count() / n;
    const double handlerUs = std::chrono::duration<double, std::micro>(handlerTime).count() / n;
    state.counters["direct_us_per_frame"] = directUs;
    state.counters["handler_us_per_frame"] = handlerUs;
    state.counters["ratio"] = handlerUs / directUs;
    state.counters["allocs_per_event"] = static_cast<double>(allocations) / kEventsPerFrame;

    handler->ClearHandler();
    callback.reset();
    parameter.reset();
    engine.Reset();
    wLua::L->ClearHLFuncs();
    wLua::L.reset();
}
BENCHMARK(BM_AnimationSoundEvents)->Unit(benchmark::kMillisecond);

} // namespace
