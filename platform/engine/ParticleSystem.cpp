// The particle system stand-in and its emission module.
#include "platform/engine/ParticleSystem.h"

#include "platform/engine/SceneObject.h"

#include <stdexcept>

namespace Ostrel
{

// Keeps the playing, emitting and particle flags of particle systems and passes the emission
// view's rate to and from its system. Play, Stop and Clear each hand a small state change to
// ForEach, which applies it to this system or to those found from its scene object. Configure and
// CloneFor fill a component from template settings or another system.
float ParticleEmissionModule::RateOverTime() const
{
    const ParticleSystem* system = m_system.Get();
    return system ? system->RateOverTime() : 0.0f;
}

void ParticleEmissionModule::SetRateOverTime(float rate) const
{
    if (ParticleSystem* system = m_system.Get())
        system->SetRateOverTime(rate);
}

template <class F> void ParticleSystem::ForEach(bool withChildren, F&& action)
{
    if (!withChildren)
    {
        action(*this);
        return;
    }
    // This system gets no call of its own here: it is reached through the search from its scene
    // object, which it must therefore have.
    for (ParticleSystem* system : GetSceneObject()->GetComponentsInChildren<ParticleSystem>(true))
        action(*system);
}

void ParticleSystem::Play(bool withChildren)
{
    ForEach(withChildren,
            [](ParticleSystem& system)
            {
                system.m_playing = true;
                system.m_emitting = true;
                system.m_hasParticles = true;
                ++system.m_playCount;
            });
}

void ParticleSystem::Stop(bool withChildren)
{
    ForEach(withChildren,
            [](ParticleSystem& system)
            {
                // m_hasParticles is left alone, so HasParticles stays true until Clear.
                system.m_playing = false;
                system.m_emitting = false;
            });
}

void ParticleSystem::Clear(bool withChildren)
{
    ForEach(withChildren,
            [](ParticleSystem& system)
            {
                system.m_hasParticles = false;
                ++system.m_clearCount;
            });
}

std::unique_ptr<Component> ParticleSystem::CloneFor(const CloneMap& /*map*/) const
{
    // The play and clear counts are not copied: a clone of a system played three times starts at
    // 0.
    auto copy = std::make_unique<ParticleSystem>();
    copy->m_playing = m_playing;
    copy->m_emitting = m_emitting;
    copy->m_hasParticles = m_hasParticles;
    copy->m_main = m_main;
    copy->m_rateOverTime = m_rateOverTime;
    return copy;
}

void ParticleSystem::Configure(Component& component, const TemplateComponents::Properties& properties)
{
    auto& system = static_cast<ParticleSystem&>(component);
    for (const auto& [key, value] : properties)
    {
        // Conversion comes before the key is matched, so an unknown key's value is converted too;
        // settings applied before a throw stay applied.
        const float number = TemplateComponents::ToFloat(key, value);
        if (key == "startLifetimeMultiplier")
            system.m_main.startLifetimeMultiplier = number;
        else if (key == "startSize")
            system.m_main.startSize = number;
        else if (key == "startSpeed")
            system.m_main.startSpeed = number;
        else if (key == "startRotation")
            system.m_main.startRotation = number;
        else if (key == "gravityModifier")
            system.m_main.gravityModifier = number;
        else if (key == "rateOverTime")
            system.m_rateOverTime = number;
        else
            throw std::invalid_argument("unknown ParticleSystem setting " + key);
    }
}

} // namespace Ostrel
