// The tween library's per-frame cost, each side timed alternately in every
// iteration of one run:
//   BM_PausedTweens: an engine frame whose drive lists 10,000 paused tweens
//   against the same frame with that drive disabled (no tween called).
//   Reported: microseconds per frame of each, the cost per paused tween in
//   nanoseconds and the allocations of a frame with the tweens.
//   BM_RunningPositionTweens: an engine frame in which 1,000 position
//   tweens move their objects against an engine frame followed by a plain
//   loop that writes the same linear interpolation to 1,000 other
//   transforms. Reported: microseconds per frame of each, their ratio (> 1:
//   the tweens are slower) and the tween frame's allocations.
#include "anim/TarlinAnimationComponents.h"
#include "anim/TarlinDriveComponent.h"
#include "anim/TarlinTweener.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace
{

using namespace TarlinAnimation;
using Clock = std::chrono::steady_clock;

constexpr float kDelta = 0.02f;

void StartEngine()
{
    Ostrel::EngineLog::SetEchoToStderr(false);
    Ostrel::Engine& engine = Ostrel::Engine::Instance();
    engine.Reset();
    Core::TarlinDriveComponentSinge::ResetInstance();
    engine.SetClock(std::make_unique<Ostrel::ManualClock>(kDelta));
}

void StopEngine()
{
    Ostrel::Engine::Instance().Reset();
    Core::TarlinDriveComponentSinge::ResetInstance();
}

void BM_PausedTweens(benchmark::State& state)
{
    constexpr int kTweens = 10000;
    StartEngine();
    Ostrel::Engine& engine = Ostrel::Engine::Instance();
    Core::TarlinDriveComponent* drive = Core::TarlinDriveComponent::CreateDriveComponent();
    float value = 0.0f;
    std::vector<std::unique_ptr<Core::TarlinTweener<float>>> tweeners;
    for (int i = 0; i < kTweens; ++i)
    {
        auto data = std::make_shared<Core::TarlinAnimationDataFloat>();
        data->DriveType = Core::DriveEnum::Custom;
        data->CustomDrive = drive;
        tweeners.push_back(std::make_unique<Core::TarlinTweener<float>>(
            [&value] { return value; }, [&value](const float& v) { value = v; }, std::move(data)));
    }
    for (int i = 0; i < 4; ++i)
        engine.RunFrame();
    std::size_t allocations = 0;
    Clock::duration withTime{}, withoutTime{};
    for (auto _ : state)
    {
        drive->SetEnabled(false);
        const auto t0 = Clock::now();
        engine.RunFrame();
        const auto t1 = Clock::now();
        drive->SetEnabled(true);
        const std::size_t a0 = AllocationCounter::ThreadCount();
        const auto t2 = Clock::now();
        engine.RunFrame();
        const auto t3 = Clock::now();
        allocations = std::max(allocations, AllocationCounter::ThreadCount() - a0);
        withoutTime += t1 - t0;
        withTime += t3 - t2;
    }
    const double n = static_cast<double>(state.iterations());
    const double withUs = std::chrono::duration<double, std::micro>(withTime).count() / n;
    const double withoutUs = std::chrono::duration<double, std::micro>(withoutTime).count() / n;
    state.counters["none_us_per_frame"] = withoutUs;
    state.counters["paused_us_per_frame"] = withUs;
    state.counters["ns_per_paused_tween"] = (withUs - withoutUs) * 1000.0 / kTweens;
    state.counters["paused_allocs_per_frame"] = static_cast<double>(allocations);
    benchmark::DoNotOptimize(value);
    tweeners.clear();
    StopEngine();
}

// The plain side: per transform, the same linear interpolation a running
// tween applies (its own time, start and end), written to the transform's
// world position.
struct PlainMove
{
    Ostrel::Transform* transform = nullptr;
    Ostrel::Vector3 start;
    Ostrel::Vector3 end;
    float time = 0.0f;
};

struct PlainMoves
{
    std::vector<PlainMove> moves;

    void Frame(float deltaTime, float duration)
    {
        for (PlainMove& m : moves)
        {
            const float p = std::clamp(m.time, 0.0f, duration) / duration;
            m.transform->SetPosition({m.start.x + (m.end.x - m.start.x) * p,
                                      m.start.y + (m.end.y - m.start.y) * p,
                                      m.start.z + (m.end.z - m.start.z) * p});
            m.time += deltaTime;
            if (m.time >= duration)
                m.time = 0.0f;
        }
    }
};

void BM_RunningPositionTweens(benchmark::State& state)
{
    constexpr int kTweens = 1000;
    constexpr float kDuration = 10.0f;
    const Ostrel::Vector3 start{0.0f, 0.0f, 0.0f};
    const Ostrel::Vector3 end{5.0f, 2.0f, 1.0f};
    StartEngine();
    Ostrel::Engine& engine = Ostrel::Engine::Instance();
    Core::TarlinDriveComponent* drive = Core::TarlinDriveComponent::CreateDriveComponent();
    for (int i = 0; i < kTweens; ++i)
    {
        Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("Moved");
        obj->SetActive(false);
        auto* tween = obj->AddComponent<TarlinAnimation_Position>();
        Core::TarlinAnimationDataVector& data = *tween->TarlinAnimationData;
        data.Duration = kDuration;
        data.IsLoop = true;
        data.EndValue = end;
        data.DriveType = Core::DriveEnum::Custom;
        data.CustomDrive = drive;
        data.UpdaterTypeEnum = Core::UpdaterTypeEnum::Update;
        obj->SetActive(true);
    }
    PlainMoves plain;
    for (int i = 0; i < kTweens; ++i)
        plain.moves.push_back({Ostrel::SceneObject::Create("Plain")->GetTransform(), start, end, 0.0f});
    for (int i = 0; i < 4; ++i)
        engine.RunFrame();
    std::size_t allocations = 0;
    Clock::duration tweenTime{}, plainTime{};
    for (auto _ : state)
    {
        drive->SetEnabled(false);
        const auto t0 = Clock::now();
        engine.RunFrame();
        plain.Frame(kDelta, kDuration);
        const auto t1 = Clock::now();
        drive->SetEnabled(true);
        const std::size_t a0 = AllocationCounter::ThreadCount();
        const auto t2 = Clock::now();
        engine.RunFrame();
        const auto t3 = Clock::now();
        allocations = std::max(allocations, AllocationCounter::ThreadCount() - a0);
        plainTime += t1 - t0;
        tweenTime += t3 - t2;
    }
    const double n = static_cast<double>(state.iterations());
    const double tweenUs = std::chrono::duration<double, std::micro>(tweenTime).count() / n;
    const double plainUs = std::chrono::duration<double, std::micro>(plainTime).count() / n;
    state.counters["plain_us_per_frame"] = plainUs;
    state.counters["tweens_us_per_frame"] = tweenUs;
    state.counters["ratio"] = tweenUs / plainUs;
    state.counters["tween_allocs_per_frame"] = static_cast<double>(allocations);
    StopEngine();
}

BENCHMARK(BM_PausedTweens)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunningPositionTweens)->Unit(benchmark::kMicrosecond);

} // namespace
