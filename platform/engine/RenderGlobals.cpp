// Global shader floats and keywords, the shader table, the global vectors,
// colours and textures, the fog and the ambient light.
#include "platform/engine/RenderGlobals.h"

#include "platform/engine/Assets.h"
#include "platform/engine/Handle.h"
#include "platform/engine/NameHash.h"

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <utility>

namespace Ostrel
{

namespace
{

// Backs the static Shader and RenderSettings calls with one process-wide state and a separate
// table of shaders. Floats are stored by name, while vectors and textures are stored by the id
// that NameHash gives, and colours are kept as vectors. A float set by id therefore needs the name
// that PropertyToID recorded, whereas the named vector, colour and texture calls just hash the
// name. Each class has its own Reset for its part of the state.
constexpr Color kDefaultFogColor{0.5f, 0.5f, 0.5f, 1.0f};

struct GlobalState
{
    // std::less<> lets find take a string_view directly, without building a std::string for each
    // lookup.
    std::map<std::string, float, std::less<>> floats;
    std::set<std::string, std::less<>> keywords;
    bool fog = false;
    // The names of the ids handed out, so that a float set by id is the one
    // of its name.
    std::map<int, std::string> idNames;
    std::map<int, Vector4> vectors;
    std::map<int, Handle<Texture2D>> textures;
    Color fogColor = kDefaultFogColor;
    AmbientMode ambientMode = AmbientMode::Skybox;
    float ambientIntensity = 1.0f;
    SphericalHarmonicsL2 ambientProbe;
};

// Never destroyed: shaders handed out stay valid for the process.
std::map<std::string, std::unique_ptr<Shader>, std::less<>>& ShaderTable()
{
    static auto* s_table = new std::map<std::string, std::unique_ptr<Shader>, std::less<>>();
    return *s_table;
}

GlobalState& State()
{
    // Built on the first call, so it is ready even when another file's static initialisation uses
    // it.
    static GlobalState s_state;
    return s_state;
}

} // namespace

void Shader::SetGlobalFloat(std::string_view name, float value)
{
    auto found = State().floats.find(name);
    if (found != State().floats.end())
        found->second = value;
    else
        State().floats.emplace(std::string(name), value);
}

float Shader::GetGlobalFloat(std::string_view name)
{
    const auto found = State().floats.find(name);
    return found != State().floats.end() ? found->second : 0.0f;
}

void Shader::EnableKeyword(std::string_view keyword)
{
    if (!IsKeywordEnabled(keyword))
        State().keywords.emplace(keyword);
}

void Shader::DisableKeyword(std::string_view keyword)
{
    const auto found = State().keywords.find(keyword);
    if (found != State().keywords.end())
        State().keywords.erase(found);
}

bool Shader::IsKeywordEnabled(std::string_view keyword)
{
    return State().keywords.contains(keyword);
}

void Shader::Reset()
{
    // idNames is left alone, so ids handed out before a reset still reach their floats afterwards.
    // Shaders are only flagged as out of the table, not deleted, which keeps the pointers from
    // Find and Register valid.
    State().floats.clear();
    State().keywords.clear();
    State().vectors.clear();
    State().textures.clear();
    for (auto& [name, shader] : ShaderTable())
        shader->m_inTable = false;
}

const Shader* Shader::Find(std::string_view name)
{
    const auto found = ShaderTable().find(name);
    // Being in the map is not enough: after a reset the entry remains, and the flag hides it until
    // Register is called again.
    return found != ShaderTable().end() && found->second->m_inTable ? found->second.get() : nullptr;
}

const Shader* Shader::Register(std::string_view name, bool supported)
{
    auto found = ShaderTable().find(name);
    if (found == ShaderTable().end())
    {
        std::string key(name);
        // The constructor is private, so std::make_unique could not call it.
        found = ShaderTable().emplace(key, std::unique_ptr<Shader>(new Shader(key, supported))).first;
    }
    // An existing entry keeps its object, so pointers handed out earlier see the new flag too.
    found->second->m_supported = supported;
    found->second->m_inTable = true;
    return found->second.get();
}

int Shader::PropertyToID(std::string_view name)
{
    // The same hash as in the overloads that take a name, so the id and the name reach the same
    // vector or texture entry.
    const int id = NameHash(name);
    if (!State().idNames.contains(id))
        State().idNames.emplace(id, std::string(name));
    return id;
}

void Shader::SetGlobalFloat(int id, float value)
{
    // An id that PropertyToID never recorded has no name to store under, so the call does nothing;
    // the getter returns 0 for it.
    const auto found = State().idNames.find(id);
    if (found != State().idNames.end())
        SetGlobalFloat(found->second, value);
}

float Shader::GetGlobalFloat(int id)
{
    const auto found = State().idNames.find(id);
    return found != State().idNames.end() ? GetGlobalFloat(found->second) : 0.0f;
}

void Shader::SetGlobalVector(std::string_view name, const Vector4& value)
{
    SetGlobalVector(NameHash(name), value);
}

void Shader::SetGlobalVector(int id, const Vector4& value)
{
    State().vectors.insert_or_assign(id, value);
}

Vector4 Shader::GetGlobalVector(std::string_view name)
{
    return GetGlobalVector(NameHash(name));
}

Vector4 Shader::GetGlobalVector(int id)
{
    const auto found = State().vectors.find(id);
    return found != State().vectors.end() ? found->second : Vector4::Zero();
}

void Shader::SetGlobalColor(std::string_view name, const Color& value)
{
    SetGlobalVector(NameHash(name), {value.r, value.g, value.b, value.a});
}

void Shader::SetGlobalColor(int id, const Color& value)
{
    SetGlobalVector(id, {value.r, value.g, value.b, value.a});
}

Color Shader::GetGlobalColor(std::string_view name)
{
    return GetGlobalColor(NameHash(name));
}

Color Shader::GetGlobalColor(int id)
{
    // A colour never set comes back with alpha 0 as well, not as opaque black.
    const Vector4 v = GetGlobalVector(id);
    return {v.x, v.y, v.z, v.w};
}

void Shader::SetGlobalTexture(std::string_view name, Texture2D* texture)
{
    SetGlobalTexture(NameHash(name), texture);
}

void Shader::SetGlobalTexture(int id, Texture2D* texture)
{
    // Setting null overwrites the entry rather than erasing it.
    State().textures.insert_or_assign(id, Handle<Texture2D>(texture));
}

Texture2D* Shader::GetGlobalTexture(std::string_view name)
{
    return GetGlobalTexture(NameHash(name));
}

Texture2D* Shader::GetGlobalTexture(int id)
{
    const auto found = State().textures.find(id);
    return found != State().textures.end() ? found->second.Get() : nullptr;
}

bool RenderSettings::Fog()
{
    return State().fog;
}

void RenderSettings::SetFog(bool on)
{
    State().fog = on;
}

Color RenderSettings::FogColor()
{
    return State().fogColor;
}

void RenderSettings::SetFogColor(const Color& color)
{
    State().fogColor = color;
}

AmbientMode RenderSettings::GetAmbientMode()
{
    return State().ambientMode;
}

void RenderSettings::SetAmbientMode(AmbientMode mode)
{
    State().ambientMode = mode;
}

float RenderSettings::AmbientIntensity()
{
    return State().ambientIntensity;
}

void RenderSettings::SetAmbientIntensity(float intensity)
{
    State().ambientIntensity = intensity;
}

SphericalHarmonicsL2 RenderSettings::AmbientProbe()
{
    // Returns a copy: to change one coefficient, edit the copy through At and hand it back with
    // SetAmbientProbe.
    return State().ambientProbe;
}

void RenderSettings::SetAmbientProbe(const SphericalHarmonicsL2& probe)
{
    State().ambientProbe = probe;
}

void RenderSettings::Reset()
{
    // These values repeat the initialisers in GlobalState; change both together, or the state
    // after a reset will differ from the one at startup.
    State().fog = false;
    State().fogColor = kDefaultFogColor;
    State().ambientMode = AmbientMode::Skybox;
    State().ambientIntensity = 1.0f;
    State().ambientProbe = SphericalHarmonicsL2{};
}

float& SphericalHarmonicsL2::At(int channel, int coefficient)
{
    // Checked before the casts below, which would turn a negative index into a huge one, and
    // std::array's operator[] is not required to check. At(2, 8) is the last valid element; At(3,
    // 0) throws.
    if (channel < 0 || channel >= kChannels || coefficient < 0 || coefficient >= kCoefficients)
        throw std::out_of_range("SphericalHarmonicsL2: index (" + std::to_string(channel) + ", " +
                                std::to_string(coefficient) + ") is outside the probe");
    return coefficients[static_cast<std::size_t>(channel)][static_cast<std::size_t>(coefficient)];
}

} // namespace Ostrel
