// Cost of the beams: one frame of 100 beams of 10 segments in one material
// whose targets move every frame, against the same nodes and vertices
// computed by a plain function over arrays, in the same run.
//   BM_LinkingBeams: the driver's frame (re-posing the bones, resampling the
//     nodes, the camera-facing strip) and the shared mesh's upload.
//   BM_PlainBeamStrips: the same Bezier nodes, up vectors and strip vertices
//     written into flat arrays and uploaded into one mesh, in the same frames.
// The ratio BM_LinkingBeams / BM_PlainBeamStrips is the beams' cost over the
// bare geometry (aim: 1.5).
#include "platform/canvas/Camera.h"
#include "platform/engine/AssetStore.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "util/StopGameCleaner.h"
#include "world/BezierUtility.h"
#include "world/FxLinkingEffect.h"
#include "world/FxLinkingEffectMan.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

using Ostrel::Vector3;

constexpr int kBeams = 100;
constexpr int kSegments = 10;

struct BeamScene
{
    BeamScene()
    {
        Ostrel::EngineLog::SetEchoToStderr(false);
        StopGameCleaner::ClearAll();
        Ostrel::Engine::Instance().Reset();
        Ostrel::SceneObject* eye = Ostrel::SceneObject::Create("Main Camera");
        eye->SetTag("MainCamera");
        eye->GetTransform()->SetPosition({0, 20, -60});
        camera = eye->AddComponent<Ostrel::Camera>();
        material =
            Ostrel::AssetStore::Instance().Adopt(std::make_unique<Ostrel::Material>("beam", "Additive"));
        for (int i = 0; i < kBeams; ++i)
        {
            Ostrel::Transform* from = Ostrel::SceneObject::Create("from")->GetTransform();
            from->SetPosition(
                {static_cast<float>(i % 10) * 3.0f - 15.0f, 0.0f, static_cast<float>(i / 10) * 3.0f});
            Ostrel::Transform* to = Ostrel::SceneObject::Create("to")->GetTransform();
            to->SetPosition(from->Position() + Vector3(0, 2, 8));
            froms.push_back(from);
            tos.push_back(to);
        }
    }
    ~BeamScene()
    {
        StopGameCleaner::ClearAll();
        Ostrel::Engine::Instance().Reset();
    }
    // Every target moves a little, so every beam is re-posed.
    void MoveTargets()
    {
        step = -step;
        for (Ostrel::Transform* to : tos)
            to->SetPosition(to->Position() + Vector3(step, 0, 0));
    }

    Ostrel::Camera* camera = nullptr;
    Ostrel::Material* material = nullptr;
    std::vector<Ostrel::Transform*> froms;
    std::vector<Ostrel::Transform*> tos;
    float step = 0.5f;
};

void BM_LinkingBeams(benchmark::State& state)
{
    BeamScene scene;
    std::vector<FxLinkingEffect*> beams;
    for (int i = 0; i < kBeams; ++i)
    {
        auto* fx = Ostrel::SceneObject::Create("beam")->AddComponent<FxLinkingEffect>();
        fx->numSegments = kSegments;
        fx->SetMaterial(scene.material);
        fx->widthCurve = Ostrel::AnimationCurve::Linear(0.0f, 0.5f, 1.0f, 0.2f);
        fx->randomFreq = 0.0f;
        fx->fadeSpeed = 0.0f;
        fx->SetStartTransform(scene.froms[i]);
        fx->SetEndTransform(scene.tos[i]);
        beams.push_back(fx);
    }
    auto* man = Ostrel::SceneObject::Create("driver")->AddComponent<FxLinkingEffectMan>();
    man->SetAllLinkingEffects(&beams);
    man->Play();
    Ostrel::Engine::Instance().RunFrame();
    for (auto _ : state)
    {
        scene.MoveTargets();
        Ostrel::Engine::Instance().RunFrame();
    }
    state.SetItemsProcessed(state.iterations() * kBeams);
}
BENCHMARK(BM_LinkingBeams)->Unit(benchmark::kMicrosecond);

// The nodes of one straight two-bone beam and its strip, into the arrays at
// vertex base.
void PlainStrip(const Vector3& a, const Vector3& b, const Vector3& eye, const Ostrel::AnimationCurve& width,
                std::vector<Vector3>& verts, std::vector<Ostrel::Vector2>& uvs, std::size_t base)
{
    const Vector3 half = (b - a) * 0.5f;
    Vector3 points[kSegments + 1];
    for (int i = 0; i <= kSegments; ++i)
        points[i] =
            BezierUtility::Bezier::GetPoint(a, a + half, b - half, b, static_cast<float>(i) / kSegments);
    for (int i = 0; i <= kSegments; ++i)
    {
        const Vector3 forward = (i > 0 ? points[i] - points[i - 1] : points[1] - points[0]).Normalized();
        const Vector3 up = Vector3::Cross(forward, points[i] - eye).Normalized();
        const float r = static_cast<float>(i) / kSegments;
        const float w = width.Evaluate(r) * 0.5f;
        verts[base + 2 * i] = points[i] + up * w;
        verts[base + 2 * i + 1] = points[i] - up * w;
        uvs[base + 2 * i] = {r, 0.0f};
        uvs[base + 2 * i + 1] = {r, 1.0f};
    }
}

void BM_PlainBeamStrips(benchmark::State& state)
{
    BeamScene scene;
    const Ostrel::AnimationCurve width = Ostrel::AnimationCurve::Linear(0.0f, 0.5f, 1.0f, 0.2f);
    constexpr std::size_t kVerts = 2 * (kSegments + 1);
    std::vector<Vector3> verts(kBeams * kVerts);
    std::vector<Ostrel::Vector2> uvs(verts.size());
    std::vector<Ostrel::Color32> colors(verts.size(), Ostrel::Color32(255, 255, 255, 255));
    std::vector<int> indices;
    for (int beam = 0; beam < kBeams; ++beam)
    {
        for (int k = 0; k < kSegments; ++k)
        {
            const int v = beam * static_cast<int>(kVerts) + 2 * k;
            indices.insert(indices.end(), {v, v + 1, v + 2, v + 1, v + 3, v + 2});
        }
    }
    Ostrel::Mesh* mesh = Ostrel::Mesh::Create("plain");
    mesh->MarkDynamic();
    for (auto _ : state)
    {
        scene.MoveTargets();
        Ostrel::Engine::Instance().RunFrame();
        const Vector3 eye = scene.camera->GetTransform()->Position();
        for (int beam = 0; beam < kBeams; ++beam)
            PlainStrip(scene.froms[beam]->Position(), scene.tos[beam]->Position(), eye, width, verts, uvs,
                       beam * kVerts);
        mesh->Clear();
        mesh->SetVertices(verts);
        mesh->SetUv(uvs);
        mesh->SetColors32(colors);
        mesh->SetTriangles(indices, 0);
        mesh->UploadMeshData(false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBeams);
}
BENCHMARK(BM_PlainBeamStrips)->Unit(benchmark::kMicrosecond);

} // namespace
