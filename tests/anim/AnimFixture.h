// Shared set-up of the animation tests: the engine fixture with clips made
// as engine assets, a scene object "Hero" with a clip player and a
// light-weight animator built from records, and the builders of those
// records.
#pragma once

#include "anim/LitAnimator.h"
#include "platform/engine/Animation.h"
#include "platform/engine/AssetStore.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/SceneObject.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace AnimTesting
{

// Lets an animation test describe a small state machine in a few lines and then check what it did.
// The free functions make the parameter, condition and transition records, which a test puts into
// states and passes to the fixture's Build. Build must come before every other use of the object,
// player or animator, and Activate then starts the object. From there the handlers installed by
// Build record each state entered or left, and tests read that record through TakeSeen.
inline std::shared_ptr<LitAnimatorParameter> Param(LitAnimatorParameterType type, const std::string& name)
{
    auto p = std::make_shared<LitAnimatorParameter>();
    p->type = type;
    p->name = name;
    return p;
}

inline std::shared_ptr<LitAnimatorCondition> Cond(LitAnimatorConditionMode mode, const std::string& parameter,
                                                  float threshold = 0.0f)
{
    auto c = std::make_shared<LitAnimatorCondition>();
    c->mode = mode;
    c->parameter = parameter;
    c->threshold = threshold;
    return c;
}

// The duration is marked as fixed, and its default of 0 gives a transition that takes no time. The
// conditions are copied from the list as shared pointers, so a test can keep one and change it
// later.
inline std::shared_ptr<LitAnimatorStateTransition>
Trans(int destination, std::initializer_list<std::shared_ptr<LitAnimatorCondition>> conditions,
      float duration = 0.0f)
{
    auto t = std::make_shared<LitAnimatorStateTransition>();
    t->destinationStateID = destination;
    t->conditions = conditions;
    t->hasFixedDuration = true;
    t->duration = duration;
    return t;
}

class AnimFixture : public EngineTesting::EngineFixture
{
protected:
    // The asset store takes ownership of the clip; the pointer returned is for use only and must
    // not be deleted by the test.
    static Ostrel::AnimationClip* Clip(const std::string& name, float length,
                                       Ostrel::WrapMode wrap = Ostrel::WrapMode::Loop)
    {
        return Ostrel::AssetStore::Instance().Adopt(
            std::make_unique<Ostrel::AnimationClip>(name, length, wrap));
    }

    // "Hero", inactive, with a clip player holding clips and an animator
    // whose one layer has these states (the first the default) and the
    // parameters; Activate wakes it.
    void Build(const std::vector<std::shared_ptr<LitAnimatorState>>& states, LitAnimatorParameters parameters,
               const std::vector<Ostrel::AnimationClip*>& clips)
    {
        m_obj = Ostrel::SceneObject::Create("Hero");
        // Made inactive before any component is added, so that the animator does not wake before
        // its layers and parameters are set.
        m_obj->SetActive(false);
        m_player = m_obj->AddComponent<Ostrel::Animation>();
        for (Ostrel::AnimationClip* clip : clips)
            m_player->AddClip(clip);
        m_animator = m_obj->AddComponent<LitAnimator>();
        auto layer = std::make_shared<LitAnimatorLayer>();
        layer->name = "Base Layer";
        layer->stateMachine->states = states;
        // With no states the default is left as the layer made it, and states[0] is not touched.
        if (!states.empty())
            layer->stateMachine->defaultState = states[0];
        m_animator->SetLayers({layer});
        m_animator->SetParameters(std::move(parameters));
        // Both handlers are in place before Activate, so the record covers the animator's whole
        // active life. An entry reads "+Run" and an exit "-Run".
        m_animator->AddEnterHandler(this, [this](LitAnimator*, LitAnimatorState* s)
                                    { m_seen.push_back("+" + s->name); });
        m_animator->AddExitHandler(this,
                                   [this](LitAnimator*, LitAnimatorState* s) {
                                       // An exit may be reported without a state, which is
                                       // recorded as "-null" instead of being dereferenced.
                                       m_seen.push_back("-" + (s != nullptr ? s->name : std::string("null")));
                                   });
    }
    void Activate() { m_obj->SetActive(true); }

    // Reaches into the first layer, so it needs a Build before it; Current goes through it and has
    // the same need.
    LitAnimatorMachine& Machine() const { return *m_animator->layers[0]->stateMachine; }
    std::string Current() const
    {
        const auto& state = Machine().CurrentState();
        return state != nullptr ? state->name : "(none)";
    }
    // Empties the record as it returns it, so each call gives only what happened since the one
    // before.
    std::vector<std::string> TakeSeen() { return std::exchange(m_seen, {}); }
    bool Logged(Ostrel::LogType type, const std::string& text) const
    {
        for (const auto& m : m_logs)
        {
            // The type must be equal, but the text need only occur somewhere in the message.
            if (m.type == type && m.condition.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    Ostrel::SceneObject* m_obj = nullptr;
    Ostrel::Animation* m_player = nullptr;
    LitAnimator* m_animator = nullptr;
    std::vector<std::string> m_seen;
};

} // namespace AnimTesting
