// Global shader floats and keywords, the fog and the ambient light.
#include "platform/engine/RenderGlobals.h"

#include <map>
#include <set>
#include <stdexcept>

namespace Ostrel
{

namespace
{

constexpr Color kDefaultFogColor{0.5f, 0.5f, 0.5f, 1.0f};

struct GlobalState
{
    std::map<std::string, float, std::less<>> floats;
    std::set<std::string, std::less<>> keywords;
    bool fog = false;
    Color fogColor = kDefaultFogColor;
    AmbientMode ambientMode = AmbientMode::Skybox;
    float ambientIntensity = 1.0f;
    SphericalHarmonicsL2 ambientProbe;
};

GlobalState& State()
{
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
    State().floats.clear();
    State().keywords.clear();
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
    return State().ambientProbe;
}

void RenderSettings::SetAmbientProbe(const SphericalHarmonicsL2& probe)
{
    State().ambientProbe = probe;
}

void RenderSettings::Reset()
{
    State().fog = false;
    State().fogColor = kDefaultFogColor;
    State().ambientMode = AmbientMode::Skybox;
    State().ambientIntensity = 1.0f;
    State().ambientProbe = SphericalHarmonicsL2{};
}

float& SphericalHarmonicsL2::At(int channel, int coefficient)
{
    if (channel < 0 || channel >= kChannels || coefficient < 0 || coefficient >= kCoefficients)
        throw std::out_of_range("SphericalHarmonicsL2: index (" + std::to_string(channel) + ", " +
                                std::to_string(coefficient) + ") is outside the probe");
    return coefficients[static_cast<std::size_t>(channel)][static_cast<std::size_t>(coefficient)];
}

} // namespace Ostrel
