// One engine frame over 1,000 behaviours with an empty Update, against a
// plain baseline that makes the frame's two passes (update, late update)
// over 1,000 objects with one virtual call each. The baseline's calls go
// through member pointers the compiler cannot see through, so they are
// made, not folded away. The frame benchmark also times the baseline itself and reports the
// ratio as a counter.
#include "platform/engine/Behaviour.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{

constexpr int kComponents = 1000;

class EmptyUpdate : public Ostrel::Behaviour
{
protected:
    void Update() override {}
};

class PlainBase
{
public:
    virtual ~PlainBase() = default;
    virtual void Update() = 0;
    virtual void LateUpdate() = 0;
};

class PlainEmpty : public PlainBase
{
public:
    void Update() override {}
    void LateUpdate() override {}
};

std::vector<std::unique_ptr<PlainBase>> MakePlainItems()
{
    std::vector<std::unique_ptr<PlainBase>> items;
    for (int i = 0; i < kComponents; ++i)
    {
        items.push_back(std::make_unique<PlainEmpty>());
    }
    return items;
}

// One pass over the objects. The member is called through a pointer the
// compiler cannot see through, so every call is a real virtual call, as the
// engine's are (a plain p->Update() here is devirtualised and folded away).
void RunPass(const std::vector<std::unique_ptr<PlainBase>>& items, void (PlainBase::*member)())
{
    for (const std::unique_ptr<PlainBase>& item : items)
    {
        PlainBase* p = item.get();
        void (PlainBase::*call)() = member;
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(call);
        (p->*call)();
    }
}

// The frame's two passes: every object's Update, then every object's
// LateUpdate.
void RunPlainLoop(const std::vector<std::unique_ptr<PlainBase>>& items)
{
    RunPass(items, &PlainBase::Update);
    RunPass(items, &PlainBase::LateUpdate);
}

void BM_PlainVirtualLoop(benchmark::State& state)
{
    const auto items = MakePlainItems();
    for (auto _ : state)
    {
        RunPlainLoop(items);
    }
    state.counters["calls"] = 2 * kComponents;
}

void BM_EngineFrame(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Ostrel::EngineLog::SetEchoToStderr(false);
    Ostrel::Engine& engine = Ostrel::Engine::Instance();
    engine.Reset();
    for (int i = 0; i < kComponents; ++i)
    {
        Ostrel::SceneObject::Create("Bench")->AddComponent<EmptyUpdate>();
    }
    engine.RunFrame(); // Start and list merging out of the way

    const Clock::time_point frameStart = Clock::now();
    for (auto _ : state)
    {
        engine.RunFrame();
    }
    const double framePerIteration = std::chrono::duration<double>(Clock::now() - frameStart).count() /
                                     static_cast<double>(state.iterations());

    const auto items = MakePlainItems();
    const Clock::time_point loopStart = Clock::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i)
    {
        RunPlainLoop(items);
    }
    const double loopPerIteration = std::chrono::duration<double>(Clock::now() - loopStart).count() /
                                    static_cast<double>(state.iterations());

    state.counters["components"] = kComponents;
    state.counters["plain_loop_ns"] = loopPerIteration * 1e9;
    state.counters["ratio_to_plain_loop"] = framePerIteration / loopPerIteration;
    engine.Reset();
}

} // namespace

BENCHMARK(BM_PlainVirtualLoop);
BENCHMARK(BM_EngineFrame);
