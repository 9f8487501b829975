// The screen-effect stack's per-frame cost, each side timed alternately in
// every iteration of one run:
//   BM_PostEffectStack: the main camera's render with its bloom renderer
//   (bloom chain, two LUTs blended in the composite, distortion, the sun in
//   view) against a plain loop that issues the same blits, property writes
//   and pool leases directly. Reported: microseconds per frame of each,
//   their ratio (> 1: the stack is slower; aim 1.5) and the stack frame's
//   allocations after warm-up (aim 0).
#include "anim/BloomRenderer.h"
#include "platform/canvas/Camera.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Graphics.h"
#include "platform/engine/Light.h"
#include "platform/engine/RenderGlobals.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>

namespace
{

using Clock = std::chrono::steady_clock;
using Ostrel::Material;
using Ostrel::RenderTexture;
using Ostrel::Vector4;

// The name is registered before any material is made, because the plain side builds its material
// from the registered shader.
constexpr const char* kShader = "Hidden/Image Effects/Cinematic/QoxBloom";

// What the stack issues in one frame, by hand: the camera's image and five
// chain images leased, 26 vector and 7 float writes, 3 texture writes for
// the LUTs and 1 for distortion, 6 blits.
struct PlainStack
{
    // The caller sets the material and both LUTs before the first Frame, which dereferences the
    // material without a check.
    Material* material = nullptr;
    int floats[7];
    int vectors[26];
    int textures[4];
    int baseTex;
    Ostrel::Texture2D* lutA = nullptr;
    Ostrel::Texture2D* lutB = nullptr;

    // Names are turned into ids once here, so Frame writes by id and its timing holds no string
    // work.
    PlainStack()
    {
        static const char* const floatNames[] = {"_Threshold",   "_dirRate",   "_RangeThreshold",
                                                 "_RangeSmooth", "_Intensity", "_hotSpotMaskWeight",
                                                 "_LutBlend"};
        for (int i = 0; i < 7; ++i)
            floats[i] = Material::PropertyToID(floatNames[i]);
        // Generated names give 26 distinct ids, so each vector write goes to its own property
        // instead of overwriting the one before.
        for (int i = 0; i < 26; ++i)
            vectors[i] = Material::PropertyToID("plain_vector_" + std::to_string(i));
        static const char* const textureNames[] = {"_UserLutTex", "_UserLutTex2", "_DistortionTex",
                                                   "_Unused"};
        for (int i = 0; i < 4; ++i)
            textures[i] = Material::PropertyToID(textureNames[i]);
        baseTex = Material::PropertyToID("_BaseTex");
    }

    // Writes all constant properties first, then runs five chained blits and a sixth into the
    // target. Each blit reads the image the previous one wrote, so the order is fixed.
    void Frame(RenderTexture* target)
    {
        Ostrel::RenderTextureLease image(1280, 720, 24, Ostrel::RenderTextureFormat::Default);
        for (int i = 0; i < 7; ++i)
            material->SetFloat(floats[i], 0.5f + static_cast<float>(i));
        // The sixteen blur taps each take a power, as the stack's do.
        for (int i = 0; i < 16; ++i)
            material->SetVector(vectors[i], {std::pow(0.985f, static_cast<float>(i - 3)), 0.0f, 1.0f, 0.0f});
        // The other ten vectors, 16 to 25, need no power; with the sixteen above they make the 26
        // writes.
        for (int i = 16; i < 26; ++i)
            material->SetVector(vectors[i], {static_cast<float>(i), 0.0f, 1.0f, 0.0f});
        material->SetTexture(textures[0], lutA);
        material->SetTexture(textures[1], lutB);
        material->SetTexture(textures[2], lutA);
        // Empty leases are declared outside the loop so that each image outlives the step that
        // made it and can be the source of the next.
        Ostrel::RenderTextureLease chain[5];
        // Entry i of sizes goes with entry i of passes. The sizes are half and then a quarter of
        // 1280 x 720 on each side, so pass 4 runs once at 640 x 360 and once at 320 x 180.
        const int sizes[5][2] = {{640, 360}, {640, 360}, {640, 360}, {320, 180}, {320, 180}};
        const int passes[5] = {0, 3, 4, 4, 5};
        Ostrel::Texture2D* source = image.Get();
        for (int i = 0; i < 5; ++i)
        {
            chain[i] =
                Ostrel::RenderTextureLease(sizes[i][0], sizes[i][1], 0, Ostrel::RenderTextureFormat::Default);
            chain[i].Get()->SetFilterMode(Ostrel::FilterMode::Bilinear);
            // At step 1 the source is chain[0], so that image is bound as the base texture for
            // this blit and the ones after it, until the binding changes below.
            if (i == 1)
                material->SetTexture(baseTex, source);
            Ostrel::Graphics::Blit(source, chain[i].Get(), material, passes[i]);
            // The previous image goes back once its blit has been issued. At i = 2 chain[1] is
            // returned, while chain[2] stays leased as the next source. Returning it before the
            // blit would give up the image being read.
            if (i > 0)
                chain[i - 1].Reset();
            source = chain[i].Get();
        }
        // The base texture is switched back to the camera image for the last blit, whose source is
        // chain[4]. Both are still leased here.
        material->SetTexture(baseTex, image.Get());
        Ostrel::Graphics::Blit(source, target, material, 18);
    }
};

void BM_PostEffectStack(benchmark::State& state)
{
    Ostrel::EngineLog::SetEchoToStderr(false);
    Ostrel::Engine& engine = Ostrel::Engine::Instance();
    // The engine is reset before the clock is installed and the scene is built, so objects left by
    // another benchmark take no part in this one.
    engine.Reset();
    engine.SetClock(std::make_unique<Ostrel::ManualClock>(0.02f));
    const Ostrel::Shader* shader = Ostrel::Shader::Register(kShader);

    Ostrel::SceneObject* object = Ostrel::SceneObject::Create("Main Camera");
    Ostrel::Camera* camera = object->AddComponent<Ostrel::Camera>();
    RenderTexture* target = RenderTexture::New(1280, 720, 24);
    target->Create();
    camera->SetTargetTexture(target);
    // RunFrame must not render this camera, or its cost would fall outside the timed call; the
    // explicit Render below is the one measured.
    camera->SetEnabled(false);
    auto* bloom = object->AddComponent<BloomRenderer>();
    Ostrel::Light* sun = Ostrel::SceneObject::Create("Sun")->AddComponent<Ostrel::Light>();
    // A turn of 190 degrees is 10 past a half turn, so the light points back towards the camera,
    // which keeps its default rotation.
    sun->GetTransform()->SetRotation(Ostrel::Quaternion::Euler({10.0f, 190.0f, 0.0f}));
    bloom->sunLight = sun;
    bloom->ccDisabled = false;
    Ostrel::Texture2D* lutA = Ostrel::Texture2D::Create(1024, 32, Ostrel::TextureFormat::ARGB32, false);
    Ostrel::Texture2D* lutB = Ostrel::Texture2D::Create(1024, 32, Ostrel::TextureFormat::ARGB32, false);
    // A reference, so the writes below change the settings the renderer holds, not a copy.
    QoxBloom::Settings& settings = *bloom->currentSettings;
    settings.enableBloom = true;
    settings.enableColorCC = true;
    settings.enableDistortion = true;
    settings.distortionTex = lutA;
    settings.lutTexture = lutA;
    settings.lutTextureB = lutB;
    // Halfway between the two tables, so neither end of the blend applies alone.
    settings.lutBlend = 0.5f;

    PlainStack plain;
    plain.material = Material::Create(*shader);
    plain.lutA = lutA;
    plain.lutB = lutB;
    RenderTexture* plainTarget = RenderTexture::New(1280, 720, 24);

    // Both sides run four untimed frames, so that first-use work such as filling the pools is not
    // counted in the loop.
    for (int i = 0; i < 4; ++i)
    {
        engine.RunFrame();
        camera->Render();
        plain.Frame(plainTarget);
    }
    // Holds the worst single frame, not a sum: one frame with 3 allocations among frames with none
    // reports 3.
    std::size_t allocations = 0;
    Clock::duration stackTime{}, plainTime{};
    for (auto _ : state)
    {
        // Untimed: a new frame (the camera is off, so nothing renders).
        engine.RunFrame();
        const auto t0 = Clock::now();
        plain.Frame(plainTarget);
        const auto t1 = Clock::now();
        // Cleared between the two timed spans, after the plain side's blits, so that the records
        // left at the end of an iteration come from the camera's render alone.
        Ostrel::Graphics::ClearRecords();
        // Read before t2, and compared after t3, so reading the counter is in neither time.
        const std::size_t a0 = AllocationCounter::ThreadCount();
        const auto t2 = Clock::now();
        camera->Render();
        const auto t3 = Clock::now();
        allocations = std::max(allocations, AllocationCounter::ThreadCount() - a0);
        plainTime += t1 - t0;
        stackTime += t3 - t2;
    }
    const double n = static_cast<double>(state.iterations());
    const double stackUs = std::chrono::duration<double, std::micro>(stackTime).count() / n;
    const double plainUs = std::chrono::duration<double, std::micro>(plainTime).count() / n;
    state.counters["stack_us_per_frame"] = stackUs;
    state.counters["plain_us_per_frame"] = plainUs;
    state.counters["ratio"] = plainUs > 0.0 ? stackUs / plainUs : 0.0;
    state.counters["stack_allocs_per_frame"] = static_cast<double>(allocations);
    // The records still hold the last iteration's camera render, so this is one frame's count and
    // needs no division. It must be read before the engine is reset.
    state.counters["blits_per_frame"] = static_cast<double>(Ostrel::Graphics::Records().size());
    engine.Reset();
}

} // namespace

BENCHMARK(BM_PostEffectStack)->Unit(benchmark::kMicrosecond);
