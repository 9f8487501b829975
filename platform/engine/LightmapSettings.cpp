// The global lightmap list and mode.
#include "platform/engine/LightmapSettings.h"

#include <utility>

namespace Ostrel
{

namespace
{

// Holds the lightmap list and mode in one state object that the static methods share; installing a
// list takes it over whole, and reading it returns a copy.
struct LightmapState
{
    std::vector<LightmapData> lightmaps;
    LightmapsMode mode = LightmapsMode::NonDirectional;
};

LightmapState& State()
{
    // Created on first use, empty and non-directional.
    static LightmapState s_state;
    return s_state;
}

} // namespace

std::vector<LightmapData> LightmapSettings::Lightmaps()
{
    return State().lightmaps;
}

void LightmapSettings::SetLightmaps(std::vector<LightmapData> lightmaps)
{
    State().lightmaps = std::move(lightmaps);
}

int LightmapSettings::LightmapCount()
{
    return static_cast<int>(State().lightmaps.size());
}

LightmapsMode LightmapSettings::GetLightmapsMode()
{
    return State().mode;
}

void LightmapSettings::SetLightmapsMode(LightmapsMode mode)
{
    State().mode = mode;
}

void LightmapSettings::Reset()
{
    // Assigning a fresh state drops the old list with its handles and restores the default mode in
    // one step.
    State() = LightmapState{};
}

} // namespace Ostrel
