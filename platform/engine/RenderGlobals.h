// The render state every camera shares: global shader floats and keywords
// (Shader) and the scene's fog switch (RenderSettings). A float never set
// reads 0, a keyword never enabled is off, fog is off. The engine's reset
// clears them. Shader also holds the shader table: the shaders the player
// ships, found by name, each with the flag whether the device can run it
// (tests and the sample fill it with Register), and the global vectors,
// colours and textures by name or by property id (PropertyToID).
// RenderSettings also keeps the fog colour (grey, opaque at first) and the
// ambient light: its mode (skybox at first), intensity (1) and probe (all
// coefficients 0). Main thread only.
#pragma once

#include "platform/engine/Color.h"
#include "platform/engine/Vector4.h"

#include <array>
#include <string>
#include <string_view>

namespace Ostrel
{

class Texture2D;

class Shader
{
public:
    static void SetGlobalFloat(std::string_view name, float value);
    static float GetGlobalFloat(std::string_view name);
    static void EnableKeyword(std::string_view keyword);
    static void DisableKeyword(std::string_view keyword);
    static bool IsKeywordEnabled(std::string_view keyword);

    // ---- The shader table and the other global properties ----

    // The shader of that name in the table, null for none. A shader stays
    // valid for the process; an engine reset takes it out of the table.
    static const Shader* Find(std::string_view name);
    // Puts a shader in the table (again, with the new flag, when it is
    // there) and returns it.
    static const Shader* Register(std::string_view name, bool supported = true);
    const std::string& Name() const { return m_name; }
    // Whether the device can run it.
    bool IsSupported() const { return m_supported; }

    // The id of a property name, the same as Material::PropertyToID.
    static int PropertyToID(std::string_view name);
    static void SetGlobalFloat(int id, float value);
    static float GetGlobalFloat(int id);
    // Colours and vectors share their values: a colour reads back as the
    // vector (r, g, b, a) and the other way round; never set reads zero.
    static void SetGlobalVector(std::string_view name, const Vector4& value);
    static void SetGlobalVector(int id, const Vector4& value);
    static Vector4 GetGlobalVector(std::string_view name);
    static Vector4 GetGlobalVector(int id);
    static void SetGlobalColor(std::string_view name, const Color& value);
    static void SetGlobalColor(int id, const Color& value);
    static Color GetGlobalColor(std::string_view name);
    static Color GetGlobalColor(int id);
    // Held weakly: a destroyed texture reads null.
    static void SetGlobalTexture(std::string_view name, Texture2D* texture);
    static void SetGlobalTexture(int id, Texture2D* texture);
    static Texture2D* GetGlobalTexture(std::string_view name);
    static Texture2D* GetGlobalTexture(int id);

private:
    friend class Engine;
    static void Reset();

    Shader(std::string name, bool supported) : m_name(std::move(name)), m_supported(supported) {}

    std::string m_name;
    bool m_supported = true;
    bool m_inTable = true;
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
