// Cost of the mesh trails: one frame of 200 moving trails, each recording
// its samples and rebuilding and uploading its strip, against the same
// strips written by a plain loop, in the same run.
//   BM_TrailFrames: 200 trail objects moved 0.3 a frame at 60 Hz (two
//     samples a frame, about 24 alive), one engine frame each iteration.
//   BM_PlainStrips: for 200 strips of the same sample count, the two
//     vertices and uvs of each sample written from arrays and handed to a
//     mesh with the same triangle list, nothing else.
// The ratio BM_TrailFrames / BM_PlainStrips is the trails' cost over the
// bare strip writing (aim: 1.5).
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "util/StopGameCleaner.h"
#include "world/SimpleTrail.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

constexpr int kTrails = 200;
constexpr float kStep = 0.3f;
constexpr float kFrame = 1.0f / 60.0f;

struct TrailScene
{
    TrailScene()
    {
        Ostrel::EngineLog::SetEchoToStderr(false);
        StopGameCleaner::ClearAll();
        Ostrel::Engine::Instance().Reset();
        Ostrel::Engine::Instance().SetClock(std::make_unique<Ostrel::ManualClock>(kFrame));
    }
    ~TrailScene()
    {
        StopGameCleaner::ClearAll();
        Ostrel::Engine::Instance().Reset();
    }
};

void BM_TrailFrames(benchmark::State& state)
{
    TrailScene scene;
    std::vector<Ostrel::Transform*> movers;
    std::vector<SimpleTrail*> trails;
    for (int i = 0; i < kTrails; ++i)
    {
        Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("Trail");
        obj->GetTransform()->SetPosition({static_cast<float>(i), 0.0f, 0.0f});
        trails.push_back(obj->AddComponent<SimpleTrail>());
        movers.push_back(obj->GetTransform());
    }
    float z = 0.0f;
    const auto frame = [&]
    {
        z += kStep;
        for (Ostrel::Transform* t : movers)
            t->SetPosition({t->Position().x, 0.0f, z});
        Ostrel::Engine::Instance().RunFrame();
    };
    for (int warm = 0; warm < 30; ++warm)
        frame();
    for (auto _ : state)
        frame();
    state.counters["triangles"] = static_cast<double>(trails.front()->GetMesh()->TriangleCount());
    state.SetItemsProcessed(state.iterations() * kTrails);
}
BENCHMARK(BM_TrailFrames)->Unit(benchmark::kMicrosecond);

void BM_PlainStrips(benchmark::State& state)
{
    TrailScene scene;
    // The steady trail's shape: 24 samples 0.15 apart along z, facing z.
    constexpr int kSamples = 24;
    std::vector<Ostrel::Vector3> positions;
    for (int s = 0; s < kSamples; ++s)
        positions.emplace_back(0.0f, 0.0f, -kStep * 0.5f * static_cast<float>(s));
    const Ostrel::Vector3 forward = Ostrel::Vector3::Forward();
    std::vector<int> triangles;
    constexpr int kPattern[6] = {0, 1, 2, 2, 1, 3};
    for (int j = 0; j < 6 * (kSamples - 1); ++j)
        triangles.push_back(kPattern[j % 6] + 2 * (j / 6));
    std::vector<Ostrel::Mesh*> meshes;
    for (int i = 0; i < kTrails; ++i)
        meshes.push_back(Ostrel::Mesh::Create("Strip"));
    std::vector<Ostrel::Vector3> vertices(2 * 32);
    std::vector<Ostrel::Vector2> uvs(2 * 32);
    for (auto _ : state)
    {
        for (Ostrel::Mesh* mesh : meshes)
        {
            for (int s = 0; s < kSamples; ++s)
            {
                const float t = static_cast<float>(s) / static_cast<float>(kSamples - 1);
                const auto v = static_cast<std::size_t>(2 * s);
                vertices[v] = positions[static_cast<std::size_t>(s)];
                vertices[v + 1] = positions[static_cast<std::size_t>(s)] + forward;
                uvs[v] = Ostrel::Vector2(std::fmin(t, 0.95f), 1.0f);
                uvs[v + 1] = Ostrel::Vector2(std::fmin(t, 0.95f), 0.0f);
            }
            mesh->Clear();
            mesh->SetVertices(vertices);
            mesh->SetUv(uvs);
            mesh->SetTriangles(triangles);
            mesh->UploadMeshData(false);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTrails);
}
BENCHMARK(BM_PlainStrips)->Unit(benchmark::kMicrosecond);

} // namespace
