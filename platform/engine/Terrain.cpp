// The least terrain: its lightmap place and the list of enabled terrains
// that names the active one.
#include "platform/engine/Terrain.h"

#include "platform/engine/Handle.h"

#include <algorithm>
#include <vector>

namespace Ostrel
{

namespace
{

// Enabled terrains, the most recent last.
std::vector<Handle<Terrain>>& EnabledTerrains()
{
    static std::vector<Handle<Terrain>> s_enabled;
    return s_enabled;
}

} // namespace

Terrain* Terrain::ActiveTerrain()
{
    std::vector<Handle<Terrain>>& enabled = EnabledTerrains();
    std::erase_if(enabled, [](const Handle<Terrain>& t) { return t.Get() == nullptr; });
    return enabled.empty() ? nullptr : enabled.back().Get();
}

void Terrain::OnEnable()
{
    EnabledTerrains().emplace_back(this);
}

void Terrain::OnDisable(DisableReason /*reason*/)
{
    std::erase_if(EnabledTerrains(),
                  [this](const Handle<Terrain>& t) { return t.Get() == nullptr || t.Get() == this; });
}

std::unique_ptr<Component> Terrain::CloneFor(const CloneMap& /*map*/) const
{
    auto copy = std::make_unique<Terrain>();
    copy->m_lightmapIndex = m_lightmapIndex;
    copy->m_lightmapScaleOffset = m_lightmapScaleOffset;
    copy->m_heightmapPixelError = m_heightmapPixelError;
    return copy;
}

void Terrain::Reset()
{
    EnabledTerrains().clear();
}

} // namespace Ostrel
