// A frame of 1,000 light-weight animators (three layers of two clip states
// each, one float parameter changed per animator per frame, so that every
// layer cross-fades, then the late-update evaluation) against a plain loop
// that makes the same clip-player calls for 1,000 clip players; both sides
// advance their clip players. Both sides are timed alternately in each
// iteration. Reported: microseconds per frame of each, their ratio (> 1:
// the animators are slower) and the animators' allocations per frame after
// warm-up.
#include "anim/LitAnimator.h"
#include "platform/engine/Animation.h"
#include "platform/engine/AssetStore.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int kAnimators = 1000;
constexpr int kLayers = 3;

struct Clips
{
    std::array<std::array<Ostrel::AnimationClip*, 2>, kLayers> byLayer{};
};

Ostrel::Animation* MakePlayer(const Clips& clips, bool active)
{
    Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("Animated");
    obj->SetActive(active);
    auto* player = obj->AddComponent<Ostrel::Animation>();
    for (int layer = 0; layer < kLayers; ++layer)
    {
        for (Ostrel::AnimationClip* clip : clips.byLayer[layer])
        {
            player->AddClip(clip);
            player->GetState(clip->Name())->SetLayer(layer);
        }
    }
    return player;
}

std::shared_ptr<LitAnimatorStateTransition> To(int destination, LitAnimatorConditionMode mode)
{
    auto condition = std::make_shared<LitAnimatorCondition>();
    condition->mode = mode;
    // One character assigned (GCC's Release build warns falsely of an
    // overlapping copy for the literal).
    condition->parameter.assign(1, 'x');
    condition->threshold = 0.5f;
    auto t = std::make_shared<LitAnimatorStateTransition>();
    t->destinationStateID = destination;
    t->hasFixedDuration = true;
    t->duration = 0.1f;
    t->conditions = {condition};
    return t;
}

LitAnimator* MakeAnimator(const Clips& clips)
{
    Ostrel::Animation* player = MakePlayer(clips, false);
    auto* animator = player->GetSceneObject()->AddComponent<LitAnimator>();
    std::vector<std::shared_ptr<LitAnimatorLayer>> layers;
    for (int layer = 0; layer < kLayers; ++layer)
    {
        auto l = std::make_shared<LitAnimatorLayer>();
        auto a = std::make_shared<LitAnimatorState>(clips.byLayer[layer][0], "A");
        auto b = std::make_shared<LitAnimatorState>(clips.byLayer[layer][1], "B");
        a->transitions = {To(1, LitAnimatorConditionMode::Greater)};
        b->transitions = {To(0, LitAnimatorConditionMode::Less)};
        l->stateMachine->states = {a, b};
        l->stateMachine->defaultState = a;
        layers.push_back(l);
    }
    animator->SetLayers(std::move(layers));
    auto x = std::make_shared<LitAnimatorParameter>();
    x->type = LitAnimatorParameterType::Float;
    x->name.assign(1, 'x');
    animator->SetParameters({x});
    player->GetSceneObject()->SetActive(true);
    return animator;
}

// The plain side: per player and layer, the clip-player calls a machine makes
// when its parameter flips: the two states' times read, the destination's
// time set and the cross-fade.
struct PlainLoop
{
    std::vector<Ostrel::Animation*> players;
    std::array<std::array<std::string, 2>, kLayers> names;
    int frame = 0;
    float sink = 0.0f;

    void Frame(float deltaTime)
    {
        ++frame;
        const int to = frame % 2;
        for (Ostrel::Animation* player : players)
        {
            player->Sample(deltaTime);
            for (int layer = 0; layer < kLayers; ++layer)
            {
                Ostrel::AnimationState* from = player->GetState(names[layer][1 - to]);
                Ostrel::AnimationState* dest = player->GetState(names[layer][to]);
                sink += from->NormalizedTime() + dest->NormalizedTime();
                dest->SetNormalizedTime(0.0f);
                player->CrossFade(names[layer][to], 0.1f);
            }
        }
    }
};

void BM_LitAnimatorFrame(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Ostrel::EngineLog::SetEchoToStderr(false);
    Ostrel::Engine& engine = Ostrel::Engine::Instance();
    engine.Reset();
    engine.SetClock(std::make_unique<Ostrel::ManualClock>(0.02f));
    Clips clips;
    for (int layer = 0; layer < kLayers; ++layer)
    {
        for (int k = 0; k < 2; ++k)
        {
            // Built piece by piece (GCC's Release build warns falsely of
            // overlapping copies in the joined form).
            std::string name = "l";
            name += std::to_string(layer);
            name += k == 0 ? 'a' : 'b';
            clips.byLayer[layer][k] = Ostrel::AssetStore::Instance().Adopt(
                std::make_unique<Ostrel::AnimationClip>(name, 1.0f, Ostrel::WrapMode::Loop));
        }
    }
    std::vector<LitAnimator*> animators;
    for (int i = 0; i < kAnimators; ++i)
        animators.push_back(MakeAnimator(clips));
    auto plainLoop = std::make_unique<PlainLoop>();
    PlainLoop* plain = plainLoop.get();
    for (int layer = 0; layer < kLayers; ++layer)
        plain->names[layer] = {clips.byLayer[layer][0]->Name(), clips.byLayer[layer][1]->Name()};
    for (int i = 0; i < kAnimators; ++i)
        plain->players.push_back(MakePlayer(clips, true));

    // The animators' frame: the parameter change, the clip players' step and
    // the late-update evaluation, without the rest of the engine's frame.
    constexpr float kDelta = 0.02f;
    int frame = 0;
    const auto animatorFrame = [&]
    {
        ++frame;
        const float x = static_cast<float>(frame % 2);
        for (LitAnimator* animator : animators)
        {
            animator->SetFloat("x", x);
            animator->animation()->Sample(kDelta);
            for (const auto& layer : animator->layers)
                layer->stateMachine->Update(animator->parameters, kDelta);
        }
    };
    const auto plainFrame = [&] { plain->Frame(kDelta); };
    for (int i = 0; i < 4; ++i)
    {
        animatorFrame();
        plainFrame();
    }
    const std::size_t a0 = AllocationCounter::ThreadCount();
    animatorFrame();
    const std::size_t allocations = AllocationCounter::ThreadCount() - a0;
    Clock::duration animatorTime{}, plainTime{};
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        plainFrame();
        const auto t1 = Clock::now();
        animatorFrame();
        const auto t2 = Clock::now();
        plainTime += t1 - t0;
        animatorTime += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    const double plainUs = std::chrono::duration<double, std::micro>(plainTime).count() / n;
    const double animatorUs = std::chrono::duration<double, std::micro>(animatorTime).count() / n;
    state.counters["plain_us_per_frame"] = plainUs;
    state.counters["animators_us_per_frame"] = animatorUs;
    state.counters["ratio"] = animatorUs / plainUs;
    state.counters["animator_allocs_per_frame"] = static_cast<double>(allocations);
    benchmark::DoNotOptimize(plain->sink);
    engine.Reset();
}

BENCHMARK(BM_LitAnimatorFrame)->Unit(benchmark::kMicrosecond);

} // namespace
