// Task-queue overhead per queued action: scheduling an action and running it
// in a frame step's action pass, against calling the same std::function
// directly, measured side by side in each iteration and reported as a ratio
// (ratio > 1: the queue is slower).
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "util/TaskQueue.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>

namespace
{

constexpr int kBatch = 1024;

void BM_ScheduledActionVsDirectCall(benchmark::State& state)
{
    Ostrel::EngineLog::SetEchoToStderr(false);
    Ostrel::Engine& engine = Ostrel::Engine::Instance();
    engine.Reset();
    // Real time stands still, so the budget never runs out.
    engine.SetClock(std::make_unique<Ostrel::ManualClock>(0.0f));
    TaskQueue::ClearStaticState();
    TaskQueue& queue = TaskQueue::Instance();
    queue.SetTaskTimeLimit(1.0f);
    engine.RunFrame(); // the first frame step runs no work

    int counter = 0;
    const std::function<void()> action = [&counter] { ++counter; };

    using Clock = std::chrono::steady_clock;
    Clock::duration baselineTime{};
    Clock::duration candidateTime{};
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i)
        {
            action();
        }
        benchmark::DoNotOptimize(counter);
        const auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i)
        {
            queue.ScheduleAction(action);
        }
        queue.Update();
        benchmark::DoNotOptimize(counter);
        const auto t2 = Clock::now();
        baselineTime += t1 - t0;
        candidateTime += t2 - t1;
    }
    if (counter != 2 * kBatch * static_cast<int>(state.iterations()))
    {
        state.SkipWithError("queued actions did not all run");
    }
    const double ops = static_cast<double>(state.iterations()) * kBatch;
    const double baselineNs = std::chrono::duration<double, std::nano>(baselineTime).count() / ops;
    const double candidateNs = std::chrono::duration<double, std::nano>(candidateTime).count() / ops;
    state.counters["direct_ns"] = baselineNs;
    state.counters["queued_ns"] = candidateNs;
    state.counters["ratio"] = candidateNs / baselineNs;

    TaskQueue::ClearStaticState();
    engine.Reset();
}
BENCHMARK(BM_ScheduledActionVsDirectCall);

} // namespace
