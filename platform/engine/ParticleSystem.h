// ParticleSystem: a particle emitter component. Nothing is simulated; it
// keeps what the effects read and set: playing and emitting, whether it holds
// particles, the main module's start values and the emission module's
// constant rate over time. Play, Stop and Clear act on the particle systems
// below it too unless told otherwise (inactive ones included). Main thread
// only.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/TemplateComponents.h"

namespace Ostrel
{

class ParticleSystem;

// The main module's start values.
struct ParticleMainModule
{
    float startLifetimeMultiplier = 5.0f;
    float startSize = 1.0f;
    float startSpeed = 5.0f;
    float startRotation = 0.0f;
    float gravityModifier = 0.0f;
};

// The emission module: a view of its particle system, as the engine hands it
// out by value. A view of a destroyed system reads 0 and ignores writes.
class ParticleEmissionModule
{
public:
    ParticleEmissionModule() = default;
    explicit ParticleEmissionModule(ParticleSystem* system) : m_system(system) {}

    float RateOverTime() const;
    // The rate becomes a constant.
    void SetRateOverTime(float rate) const;

private:
    Handle<ParticleSystem> m_system;
};

class ParticleSystem : public Component
{
public:
    ParticleSystem() = default;

    // Starts emitting.
    void Play(bool withChildren = true);
    // Stops emitting; the particles that exist live on.
    void Stop(bool withChildren = true);
    // Removes every particle.
    void Clear(bool withChildren = true);

    bool IsPlaying() const { return m_playing; }
    bool IsEmitting() const { return m_emitting; }
    // Particles exist: from a Play until the next Clear.
    bool HasParticles() const { return m_hasParticles; }
    // How often Play and Clear reached this system.
    int PlayCount() const { return m_playCount; }
    int ClearCount() const { return m_clearCount; }

    ParticleMainModule& Main() { return m_main; }
    const ParticleMainModule& Main() const { return m_main; }
    ParticleEmissionModule Emission() { return ParticleEmissionModule(this); }
    float RateOverTime() const { return m_rateOverTime; }
    void SetRateOverTime(float rate) { m_rateOverTime = rate; }

    // The template settings: startLifetimeMultiplier, startSize, startSpeed,
    // startRotation, gravityModifier, rateOverTime (numbers).
    static void Configure(Component& component, const TemplateComponents::Properties& properties);

    std::unique_ptr<Component> CloneFor(const CloneMap& map) const override;

private:
    template <class F> void ForEach(bool withChildren, F&& action);

    bool m_playing = false;
    bool m_emitting = false;
    bool m_hasParticles = false;
    int m_playCount = 0;
    int m_clearCount = 0;
    ParticleMainModule m_main;
    float m_rateOverTime = 10.0f;
};

} // namespace Ostrel
