// Global shader floats and keywords, and the fog switch.
#include "platform/engine/RenderGlobals.h"

#include <map>
#include <set>

namespace Ostrel
{

namespace
{

struct GlobalState
{
    std::map<std::string, float, std::less<>> floats;
    std::set<std::string, std::less<>> keywords;
    bool fog = false;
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

void RenderSettings::Reset()
{
    State().fog = false;
}

} // namespace Ostrel
