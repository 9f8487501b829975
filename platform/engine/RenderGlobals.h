// The render state every camera shares: global shader floats and keywords
// (Shader) and the scene's fog switch (RenderSettings). A float never set
// reads 0, a keyword never enabled is off, fog is off. The engine's reset
// clears them. Shader also holds the shader table: the shaders the player
// ships, found by name, each with the flag whether the device can run it
// (tests and the sample fill it with Register), and the global vectors,
// colours and textures by name or by property id (PropertyToID). Main
// thread only.
#pragma once

#include "platform/engine/Color.h"
#include "platform/engine/Vector4.h"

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

class RenderSettings
{
public:
    static bool Fog();
    static void SetFog(bool on);

private:
    friend class Engine;
    static void Reset();
};

} // namespace Ostrel
