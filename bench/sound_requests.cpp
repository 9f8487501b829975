// Cost of a pooled sound: 10,000 request-play-stop cycles of a loaded clip
// through the sound manager against making and destroying a scene object
// with an audio source, in the same run.
//   BM_SoundRequestPlayStop: request (type, clip, pooled object), play, stop
//     at once (life end, back to the pool).
//   BM_AudioObjectCreateDestroy: a new object with an audio source that
//     plays the clip, destroyed at once.
// The ratio BM_AudioObjectCreateDestroy / BM_SoundRequestPlayStop is what
// the pool saves (aim: 2).
#include "platform/engine/AssetStore.h"
#include "platform/engine/AudioClip.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"
#include "util/StopGameCleaner.h"
#include "world/SoundCacheMan.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

constexpr int kCycles = 10000;

Ostrel::AudioClip* FreshEngineWithClip()
{
    Ostrel::EngineLog::SetEchoToStderr(false);
    StopGameCleaner::ClearAll();
    Ostrel::Engine::Instance().Reset();
    Ostrel::Engine::Instance().RunFrame();
    return Ostrel::AssetStore::Instance().Adopt(std::make_unique<Ostrel::AudioClip>("hit", 1.0f));
}

void BM_SoundRequestPlayStop(benchmark::State& state)
{
    Ostrel::AudioClip* clip = FreshEngineWithClip();
    SoundCacheMan* man = SoundCacheMan::Instance();
    man->SetVolumeMaxCount("ui", 4);
    // Warm: the type, the clip and one pooled object exist; the touch gap is
    // off so that one frame holds every cycle.
    man->RequestSound(clip, "ui", 1, 0)->Stop(0.0f);
    man->FindClip("hit")->m_touchGap = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < kCycles; ++i)
        {
            SoundOne* sound = man->RequestSound(clip, "ui", 1, 0);
            sound->Play(0.0f, false, nullptr);
            sound->Stop(0.0f);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCycles);
    StopGameCleaner::ClearAll();
}
BENCHMARK(BM_SoundRequestPlayStop)->Unit(benchmark::kMillisecond);

void BM_AudioObjectCreateDestroy(benchmark::State& state)
{
    Ostrel::AudioClip* clip = FreshEngineWithClip();
    for (auto _ : state)
    {
        for (int i = 0; i < kCycles; ++i)
        {
            Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("hit");
            Ostrel::AudioSource* audio = obj->AddComponent<Ostrel::AudioSource>();
            audio->SetClip(clip);
            audio->Play();
            Ostrel::Object::DestroyImmediate(obj);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCycles);
}
BENCHMARK(BM_AudioObjectCreateDestroy)->Unit(benchmark::kMillisecond);

} // namespace
