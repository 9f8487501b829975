// The render state every camera shares: global shader floats and keywords
// (Shader) and the scene's fog switch (RenderSettings). A float never set
// reads 0, a keyword never enabled is off, fog is off. The engine's reset
// clears them. RenderSettings also keeps the fog colour (grey, opaque at
// first) and the ambient light: its mode (skybox at first), intensity (1)
// and probe (all coefficients 0). Main thread only.
#pragma once

#include "platform/engine/Color.h"

#include <array>
#include <string>
#include <string_view>

namespace Ostrel
{

class Shader
{
public:
    static void SetGlobalFloat(std::string_view name, float value);
    static float GetGlobalFloat(std::string_view name);
    static void EnableKeyword(std::string_view keyword);
    static void DisableKeyword(std::string_view keyword);
    static bool IsKeywordEnabled(std::string_view keyword);

private:
    friend class Engine;
    static void Reset();
};

// Where the ambient light comes from.
enum class AmbientMode
{
    Skybox = 0,
    Trilight = 1,
    Flat = 3,
    Custom = 4,
};

// Spherical harmonics of order 2: 9 coefficients for each of red, green and
// blue.
struct SphericalHarmonicsL2
{
    static constexpr int kChannels = 3;
    static constexpr int kCoefficients = 9;
    std::array<std::array<float, kCoefficients>, kChannels> coefficients{};

    // channel 0..2, coefficient 0..8; std::out_of_range outside.
    float& At(int channel, int coefficient);
    bool operator==(const SphericalHarmonicsL2& o) const = default;
};

class RenderSettings
{
public:
    static bool Fog();
    static void SetFog(bool on);

    // ---- Fog colour and ambient light ----
    // Static members only; the virtual destructor makes it a reference type
    // for the Lua bridge, which never holds an instance.
    virtual ~RenderSettings() = default;
    static Color FogColor();
    static void SetFogColor(const Color& color);
    static AmbientMode GetAmbientMode();
    static void SetAmbientMode(AmbientMode mode);
    static float AmbientIntensity();
    static void SetAmbientIntensity(float intensity);
    static SphericalHarmonicsL2 AmbientProbe();
    static void SetAmbientProbe(const SphericalHarmonicsL2& probe);

private:
    friend class Engine;
    static void Reset();
};

} // namespace Ostrel
