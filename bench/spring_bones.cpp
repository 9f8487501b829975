// A frame of 1,000 spring bones (100 models, each a manager over two chains
// of five bones with a sphere collider per bone, under a little gravity)
// against the same Verlet steps over plain arrays: stiffness, drag and
// force, the length kept, the collider push-out, the aim and the blend with
// the rest pose, for as many bones, whose positions and rest rotations stay
// put. Both sides are timed alternately in each iteration. Reported:
// microseconds per frame of each, their ratio (> 1: the components are
// slower, the transforms' hierarchy included) and the components'
// allocations per frame after warm-up.
#include "anim/SpringBone.h"
#include "anim/SpringCollider.h"
#include "anim/SpringManager.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{

using Ostrel::Quaternion;
using Ostrel::Vector3;

// Times two versions of the same spring step in one benchmark. BuildModels() makes the scene
// objects and returns their managers, while PlainBones holds an equal number of bones in flat
// arrays. The benchmark runs an engine frame so the components are set up, warms both sides,
// counts the allocations of one component step, then times the two sides back to back. Both keep
// their tips from step to step, so each frame continues from the last. The constants size both
// sides and must stay shared: 100 * 2 * 5 gives 1,000 bones each.
constexpr int kModels = 100;
constexpr int kChains = 2;
constexpr int kChainLength = 5;
constexpr float kBoneLength = 0.1f;

// The manager's late update, callable from the benchmark.
class BenchManager : public Brisa::SpringManager
{
public:
    void Step() { LateUpdate(); }
};

// The pointers are borrowed from the scene objects, so they are used only before the engine reset
// that ends the benchmark.
struct Components
{
    std::vector<BenchManager*> managers;
};

Components BuildModels()
{
    Components made;
    for (int m = 0; m < kModels; ++m)
    {
        Ostrel::SceneObject* root = Ostrel::SceneObject::Create("Model");
        root->GetTransform()->SetPosition({static_cast<float>(m), 0.0f, 0.0f});
        auto* manager = root->AddComponent<BenchManager>();
        for (int c = 0; c < kChains; ++c)
        {
            // Each bone becomes the parent of the next, so a chain is a real hierarchy five deep
            // and a bone's world position depends on the bones before it.
            Ostrel::Transform* parent = root->GetTransform();
            Brisa::SpringBone* previous = nullptr;
            for (int b = 0; b < kChainLength; ++b)
            {
                Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("Bone");
                obj->GetTransform()->SetParent(parent, false);
                obj->GetTransform()->SetLocalPosition(b == 0
                                                          ? Vector3(0.0f, 1.0f, 0.1f * static_cast<float>(c))
                                                          : Vector3(-kBoneLength, 0.0f, 0.0f));
                // The sphere hangs from the model's root, not from the bone, so it stays still
                // while the chain swings. It sits 0.05 below the bone's resting tip: for b = 0 the
                // tip is at x = -0.1, y = 1 and the sphere at x = -0.1, y = 0.95.
                Ostrel::SceneObject* sphere = Ostrel::SceneObject::Create("Sphere");
                sphere->GetTransform()->SetParent(root->GetTransform(), false);
                sphere->GetTransform()->SetLocalPosition(
                    {-0.1f * static_cast<float>(b + 1), 0.95f, 0.1f * static_cast<float>(c)});
                auto* collider = sphere->AddComponent<Brisa::SpringCollider>();
                collider->radius = 0.03f;
                auto* bone = obj->AddComponent<Brisa::SpringBone>();
                // The same direction and length as the local offset of the next bone, and as
                // boneAxis and length on the plain side.
                bone->child_offset = {-kBoneLength, 0.0f, 0.0f};
                bone->springForce = {0.0f, -0.002f, 0.0f};
                bone->colliders = {collider};
                // A bone learns its child only when the next one is made, so the last bone of a
                // chain is given none and has just child_offset.
                if (previous != nullptr)
                    previous->child = obj->GetTransform();
                // Bones are listed from the root of a chain outwards, parents before their
                // children.
                manager->springBones.push_back(bone);
                previous = bone;
                parent = obj->GetTransform();
            }
        }
        made.managers.push_back(manager);
    }
    return made;
}

// The plain side: one entry per bone in flat arrays, the bone's position
// and rest rotation fixed.
struct PlainBones
{
    // Positions and tips are in world space. Every array gets one entry per bone in the
    // constructor, which lets Frame() index them all by the size of bonePos.
    std::vector<Vector3> bonePos, boneAxis, springForce, currTip, prevTip, colliderPos;
    std::vector<Quaternion> restRotation, rotation;
    std::vector<float> stiffness, drag, length, radius, colliderRadius, ratio;

    explicit PlainBones(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // The index splits into model, chain and bone in the order BuildModels() nests its
            // loops. For i = 17 the bone is 2, the chain (17 / 5) % 2 = 1 and the model 17 / 10 =
            // 1, which puts it at (0.8, 1, 0.1).
            const int b = i % kChainLength;
            const Vector3 pos(static_cast<float>(i / (kChains * kChainLength)) -
                                  kBoneLength * static_cast<float>(b),
                              1.0f, 0.1f * static_cast<float>((i / kChainLength) % kChains));
            bonePos.push_back(pos);
            boneAxis.push_back({-1.0f, 0.0f, 0.0f});
            springForce.push_back({0.0f, -0.002f, 0.0f});
            currTip.push_back(pos + Vector3(-kBoneLength, 0.0f, 0.0f));
            // Equal current and previous tips mean the bone starts without any speed.
            prevTip.push_back(currTip.back());
            colliderPos.push_back(pos + Vector3(-0.1f, -0.05f, 0.0f));
            restRotation.push_back(Quaternion::Identity());
            rotation.push_back(Quaternion::Identity());
            // BuildModels() sets no stiffness, drag or bone radius, so the comparison relies on
            // these figures agreeing with the values a SpringBone starts with.
            stiffness.push_back(0.01f);
            drag.push_back(0.4f);
            length.push_back(kBoneLength);
            radius.push_back(0.05f);
            colliderRadius.push_back(0.03f);
            ratio.push_back(1.0f);
        }
    }

    void Frame()
    {
        const std::size_t n = bonePos.size();
        for (std::size_t i = 0; i < n; ++i)
        {
            const Vector3 axis = restRotation[i] * boneAxis[i];
            // Drag works against the last movement: with 0.4, the sum below carries on 0.6 of the
            // distance between the previous and the current tip.
            const Vector3 pull = axis * stiffness[i] + (prevTip[i] - currTip[i]) * drag[i] + springForce[i];
            // Kept before currTip is overwritten, since it becomes the previous tip of the next
            // frame.
            const Vector3 old = currTip[i];
            Vector3 tip = (currTip[i] - prevTip[i]) + currTip[i] + pull;
            // The step may stretch the bone, so the tip is pulled back to the bone's length along
            // its new direction.
            tip = (tip - bonePos[i]).Normalized() * length[i] + bonePos[i];
            const float reach = radius[i] + colliderRadius[i];
            // The reach is 0.05 + 0.03 = 0.08 and a resting tip is 0.05 from its sphere, so the
            // push-out already runs in the first frame.
            if (Vector3::Distance(tip, colliderPos[i]) <= reach)
            {
                tip = colliderPos[i] + (tip - colliderPos[i]).Normalized() * reach;
                // Pushing the tip out changes its distance from the bone, so the length is
                // restored once more; the length therefore wins over the exact collider distance.
                tip = (tip - bonePos[i]).Normalized() * length[i] + bonePos[i];
            }
            currTip[i] = tip;
            prevTip[i] = old;
            // The turn is measured from the rest axis, not from the last rotation, so rotations do
            // not pile up over frames. With a ratio of 1 the blend gives the aimed rotation in
            // full.
            const Quaternion aim = Quaternion::FromToRotation(axis, tip - bonePos[i]);
            rotation[i] = Quaternion::Lerp(restRotation[i], aim * restRotation[i], ratio[i]);
        }
    }
};

void BM_SpringBonesFrame(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Ostrel::EngineLog::SetEchoToStderr(false);
    Ostrel::Engine& engine = Ostrel::Engine::Instance();
    engine.Reset();
    // Set after the reset and before the first frame, so frame time does not follow the wall
    // clock.
    engine.SetClock(std::make_unique<Ostrel::ManualClock>(0.02f));
    const Components components = BuildModels();
    // Wakes and starts every bone (their tips and lengths).
    engine.RunFrame();
    PlainBones plain(kModels * kChains * kChainLength);

    const auto componentFrame = [&]
    {
        for (BenchManager* manager : components.managers)
            manager->Step();
    };
    const auto plainFrame = [&] { plain.Frame(); };
    // Four untimed rounds let buffers grow and caches fill before anything is counted or timed.
    for (int i = 0; i < 4; ++i)
    {
        componentFrame();
        plainFrame();
    }
    // The difference covers exactly one component step on this thread; it is a single sample, not
    // an average over the iterations.
    const std::size_t a0 = AllocationCounter::ThreadCount();
    componentFrame();
    const std::size_t allocations = AllocationCounter::ThreadCount() - a0;
    Clock::duration componentTime{}, plainTime{};
    for (auto _ : state)
    {
        // The middle reading ends one side and starts the other. The benchmark's own time covers
        // both sides together, so the separate figures come from these sums.
        const auto t0 = Clock::now();
        plainFrame();
        const auto t1 = Clock::now();
        componentFrame();
        const auto t2 = Clock::now();
        plainTime += t1 - t0;
        componentTime += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    const double plainUs = std::chrono::duration<double, std::micro>(plainTime).count() / n;
    const double componentUs = std::chrono::duration<double, std::micro>(componentTime).count() / n;
    state.counters["plain_us_per_frame"] = plainUs;
    state.counters["springs_us_per_frame"] = componentUs;
    state.counters["ratio"] = componentUs / plainUs;
    state.counters["spring_allocs_per_frame"] = static_cast<double>(allocations);
    // Makes the plain side's results count as used, so the optimizer cannot drop the work that
    // produces them.
    benchmark::DoNotOptimize(plain.currTip.data());
    engine.Reset();
}

// The unit applies to the benchmark's own time column; the counters are already converted to
// microseconds.
BENCHMARK(BM_SpringBonesFrame)->Unit(benchmark::kMicrosecond);

} // namespace
