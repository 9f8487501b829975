// Cost of placing head texts: one frame's placement of 300 floating texts
// over 300 world objects against the same 300 projections in a plain loop,
// in the same run.
//   BM_PlaceHeadTexts: every holder's placement after the updates (height
//     clamp, viewport projection, scale and position of its text), with the
//     texts' entry animation.
//   BM_PlainProjections: the viewport projection and the position write of
//     the same points, nothing else.
// The ratio BM_PlaceHeadTexts / BM_PlainProjections is the placement's cost
// over the bare projection (aim: 1.5).
#include "platform/canvas/Camera.h"
#include "platform/canvas/Canvas.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "util/StopGameCleaner.h"
#include "world/KTPateTextComponent.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

constexpr int kTexts = 300;

struct HeadTextScene
{
    HeadTextScene()
    {
        Ostrel::EngineLog::SetEchoToStderr(false);
        StopGameCleaner::ClearAll();
        Ostrel::Engine::Instance().Reset();
        camera = Ostrel::SceneObject::Create("Camera")->AddComponent<Ostrel::Camera>();
        Ostrel::SceneObject* ui = Ostrel::SceneObject::Create("UI", Ostrel::TransformKind::RectLayout);
        ui->AddComponent<Ostrel::Canvas>();
        KTPateTextComponent::SetGameCamera(camera);
        KTPateTextComponent::SetHudRoot(ui->GetTransform());
        for (int i = 0; i < kTexts; ++i)
        {
            Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("Monster");
            obj->GetTransform()->SetPosition({static_cast<float>(i % 20) - 10.0f, 0.0f, 5.0f + (i / 20)});
            objects.push_back(obj->GetTransform());
        }
    }
    ~HeadTextScene()
    {
        StopGameCleaner::ClearAll();
        Ostrel::Engine::Instance().Reset();
    }

    Ostrel::Camera* camera = nullptr;
    std::vector<Ostrel::Transform*> objects;
};

void BM_PlaceHeadTexts(benchmark::State& state)
{
    HeadTextScene scene;
    HUDTextItem item;
    item.text = std::make_shared<const std::string>("-125");
    item.liftTime = 1e9f;
    for (Ostrel::Transform* t : scene.objects)
        t->GetSceneObject()->AddComponent<KTPateTextComponent>()->SetHudTextString2(item);
    Ostrel::Engine::Instance().RunFrame();
    for (auto _ : state)
        Ostrel::Engine::Instance().RunFrame();
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_PlaceHeadTexts)->Unit(benchmark::kMicrosecond);

void BM_PlainProjections(benchmark::State& state)
{
    HeadTextScene scene;
    std::vector<Ostrel::Transform*> texts;
    for (int i = 0; i < kTexts; ++i)
        texts.push_back(Ostrel::SceneObject::Create("HUDText2")->GetTransform());
    for (auto _ : state)
    {
        for (int i = 0; i < kTexts; ++i)
        {
            const Ostrel::Vector3 world = scene.objects[i]->Position() + Ostrel::Vector3{0.0f, 1.5f, 0.0f};
            const Ostrel::Vector3 vp = scene.camera->WorldToViewportPoint(world);
            texts[i]->SetPosition(vp.z > 0.0f ? world : KTPateTextComponent::kInvisiblePos);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_PlainProjections)->Unit(benchmark::kMicrosecond);

} // namespace
