// The effect types of the engine stand-in, described for Lua.
#include "luabridge/EffectHostTypes.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"

namespace
{

using namespace Ostrel;

// The overloads by name and by property id; the engine's optional
// children flag of the particle calls is given in full.
bool HasPropertyByName(Material& material, const std::string& name)
{
    return material.HasProperty(name);
}
bool HasPropertyById(Material& material, int id)
{
    return material.HasProperty(id);
}
float GetFloatByName(Material& material, const std::string& name)
{
    return material.GetFloat(name);
}
float GetFloatById(Material& material, int id)
{
    return material.GetFloat(id);
}
void SetFloatByName(Material& material, const std::string& name, float value)
{
    material.SetFloat(name, value);
}
void SetFloatById(Material& material, int id, float value)
{
    material.SetFloat(id, value);
}
// Gives the number that the ById forms take, so a script can look a name up once and use the id
// afterwards.
int PropertyToID(const std::string& name)
{
    return Material::PropertyToID(name);
}

// A pointer to a member function carries no default arguments, so binding ParticleSystem::Play
// alone would make scripts pass the flag. This form serves the call without arguments and passes
// true.
void PlayAll(ParticleSystem& system)
{
    system.Play(true);
}
void StopAll(ParticleSystem& system)
{
    system.Stop(true);
}
// Like PlayAll and StopAll, stands for the call without the flag.
void ClearAll(ParticleSystem& system)
{
    system.Clear(true);
}

} // namespace

// Play, Stop and Clear are each bound twice: the extension takes no argument, the method takes the
// flag. The three properties have nullptr for a setter and are read-only.
KT_BIND_CLASS(Ostrel::ParticleSystem, Ostrel::Component, "Ostrel.ParticleSystem", true,
              LuaBind::Extension<&PlayAll>("Play"), LuaBind::Method<&ParticleSystem::Play>("Play"),
              LuaBind::Extension<&StopAll>("Stop"), LuaBind::Method<&ParticleSystem::Stop>("Stop"),
              LuaBind::Extension<&ClearAll>("Clear"), LuaBind::Method<&ParticleSystem::Clear>("Clear"),
              LuaBind::Property<&ParticleSystem::IsPlaying, nullptr>("isPlaying"),
              LuaBind::Property<&ParticleSystem::IsEmitting, nullptr>("isEmitting"),
              LuaBind::Property<&ParticleSystem::Emission, nullptr>("emission"));
// The Lua name has a "+" as for a nested type, although the C++ class stands by itself in Ostrel.
KT_BIND_CLASS(Ostrel::ParticleEmissionModule, HostObject, "Ostrel.ParticleSystem+EmissionModule", true,
              LuaBind::Property<&ParticleEmissionModule::RateOverTime,
                                &ParticleEmissionModule::SetRateOverTime>("rateOverTime"));
KT_BIND_CLASS(Ostrel::TrailRenderer, Ostrel::Renderer, "Ostrel.TrailRenderer", false,
              LuaBind::Property<&TrailRenderer::StartWidth, &TrailRenderer::SetStartWidth>("startWidth"),
              LuaBind::Property<&TrailRenderer::EndWidth, &TrailRenderer::SetEndWidth>("endWidth"),
              LuaBind::Method<&TrailRenderer::Clear>("Clear"));
// HasProperty, GetFloat and SetFloat each have two forms of equal length that differ only in the
// key, a string or an int, so the argument's type has to tell them apart. The shader is read-only
// and appears as shaderName.
KT_BIND_CLASS(Ostrel::Material, Ostrel::Object, "Ostrel.Material", true,
              LuaBind::Property<&Material::Shader, nullptr>("shaderName"),
              LuaBind::Extension<&HasPropertyByName>("HasProperty"),
              LuaBind::Extension<&HasPropertyById>("HasProperty"),
              LuaBind::Extension<&GetFloatByName>("GetFloat"), LuaBind::Extension<&GetFloatById>("GetFloat"),
              LuaBind::Extension<&SetFloatByName>("SetFloat"), LuaBind::Extension<&SetFloatById>("SetFloat"),
              LuaBind::StaticMethod<&PropertyToID>("PropertyToID"));
