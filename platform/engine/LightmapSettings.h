// LightmapSettings: the engine's global list of baked lightmaps and their
// mode. Renderers and terrains point into the list by index (see
// Renderer::LightmapIndex, Terrain::LightmapIndex); nothing is drawn, the
// list and the mode are kept for the code that reads them back. Installing a
// list replaces the whole list. The engine's reset empties it and sets the
// mode back to non-directional. Main thread only.
#pragma once

#include "platform/engine/Assets.h"
#include "platform/engine/Handle.h"

#include <vector>

namespace Ostrel
{

// How the baked lightmaps are used, in the engine's numbering.
enum class LightmapsMode
{
    NonDirectional = 0,
    CombinedDirectional = 1,
};

// One entry of the list: the colour map and the directional map, either of
// which may read as null.
struct LightmapData
{
    Handle<Texture2D> lightmapColor;
    Handle<Texture2D> lightmapDir;
};

class LightmapSettings
{
public:
    // A copy of the installed list.
    static std::vector<LightmapData> Lightmaps();
    static void SetLightmaps(std::vector<LightmapData> lightmaps);
    static int LightmapCount();
    static LightmapsMode GetLightmapsMode();
    static void SetLightmapsMode(LightmapsMode mode);

private:
    friend class Engine;
    static void Reset();
};

} // namespace Ostrel
