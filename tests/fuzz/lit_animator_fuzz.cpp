// Fuzz target for the light-weight animator's machine reader: arbitrary
// text read as a machine (clips "a" and "b" known), and a machine that reads
// is put on an animator over a clip player and evaluated for a few frames,
// with every parameter set and a state played. Every outcome must be a
// machine or the reader's refusal; evaluation may only raise the condition
// error of a mode that does not fit its parameter.
#include "anim/LitAnimator.h"
#include "anim/LitAnimatorXml.h"
#include "platform/engine/Animation.h"
#include "platform/engine/AssetStore.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Ostrel::EngineLog::SetEchoToStderr(false);
    Ostrel::Engine& engine = Ostrel::Engine::Instance();
    engine.Reset();
    engine.SetClock(std::make_unique<Ostrel::ManualClock>(0.3f));
    Ostrel::AnimationClip* a = Ostrel::AssetStore::Instance().Adopt(
        std::make_unique<Ostrel::AnimationClip>("a", 1.0f, Ostrel::WrapMode::Loop));
    Ostrel::AnimationClip* b =
        Ostrel::AssetStore::Instance().Adopt(std::make_unique<Ostrel::AnimationClip>("b", 0.0f));
    LitAnimatorData machine;
    try
    {
        machine = LitAnimatorXml::Read(std::string_view(reinterpret_cast<const char*>(data), size),
                                       [a, b](const std::string& name) -> Ostrel::AnimationClip* {
                                           return name == "a" ? a : name == "b" ? b : nullptr;
                                       });
    }
    catch (const std::invalid_argument&)
    {
        return 0;
    }
    Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("Fuzzed");
    obj->SetActive(false);
    auto* player = obj->AddComponent<Ostrel::Animation>();
    player->AddClip(a);
    player->AddClip(b);
    auto* animator = obj->AddComponent<LitAnimator>();
    animator->SetLayers(machine.layers);
    animator->SetParameters(machine.parameters);
    obj->SetActive(true);
    for (int frame = 0; frame < 4; ++frame)
    {
        engine.RunFrame();
        for (const auto& p : machine.parameters)
        {
            if (p == nullptr)
                continue;
            try
            {
                animator->SetFloat(p->name, static_cast<float>(frame));
                animator->SetTrigger(p->name);
                animator->SetBool(p->nameHash(), frame % 2 == 0);
            }
            catch (const std::runtime_error&)
            {
            }
        }
        if (frame == 2 && !machine.layers.empty())
        {
            const auto& states = machine.layers[0] != nullptr
                                     ? machine.layers[0]->stateMachine->states
                                     : std::vector<std::shared_ptr<LitAnimatorState>>{};
            if (!states.empty() && states[0] != nullptr)
                animator->Play(states[0]->name, 0, 0.5f);
            animator->SetSpeed(0.5f);
        }
        if (frame == 1)
            animator->SetEnabled(false);
        if (frame == 2)
            animator->SetEnabled(true);
    }
    engine.Reset();
    return 0;
}
