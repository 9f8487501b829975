// The render state every camera shares: global shader floats and keywords
// (Shader) and the scene's fog switch (RenderSettings). A float never set
// reads 0, a keyword never enabled is off, fog is off. The engine's reset
// clears them. Main thread only.
#pragma once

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
