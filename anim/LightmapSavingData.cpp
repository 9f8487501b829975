// Appending, replacing and placing a piece's lightmaps in the global list,
// and the Lua description of the component.
#include "anim/LightmapSavingData.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"

#include <cstddef>
#include <string>
#include <type_traits>

using namespace Ostrel;

// Moves a piece's baked lightmaps into the engine's global list and sets the indices of its
// renderers and terrains to match. The loading methods turn the effective textures into list
// entries and hand the finished list to LightmapSettings; then Point goes over the renderer and
// terrain records, steered by a Placement that says how stored indices become global ones. Append
// adds at the end, ReplaceData starts a new list and ApplyLightMapSettings writes from a given
// slot.
int LightmapSavingData::lightmapIndexThreshold = 100;
bool LightmapSavingData::SetStaticFlag = false;

namespace
{

LightmapData EntryOf(const LightmapSavingData::TextureData& texture)
{
    return LightmapData{texture.lightmapFar, texture.lightmapNear};
}

Renderer* TargetOf(const LightmapSavingData::RendererData& data)
{
    return data.renderer.Get();
}

Terrain* TargetOf(const LightmapSavingData::TerrainData& data)
{
    return data.terrain.Get();
}

} // namespace

LightmapsMode LightmapSavingData::EffectiveLightmapsMode() const
{
    return isOverrideModeAndTexture ? overrideLightmapsMode : lightmapsMode;
}

// With the override on and its list empty the result is empty; there is no fallback to the piece's
// own textures. The reference is to a member, so it follows later changes of that list.
const std::vector<LightmapSavingData::TextureData>& LightmapSavingData::EffectiveTextureDatas() const
{
    return isOverrideModeAndTexture ? overrideTextureDatas : textureDatas;
}

void LightmapSavingData::WarnMissing(const char* what) const
{
    const SceneObject* object = GetSceneObject();
    EngineLog::LogWarning(std::string("some ") + what + " in LightmapSavingData is null on: " +
                          (object != nullptr ? object->Name() : std::string("null")));
}

template <class Record>
void LightmapSavingData::Point(const std::vector<Record>& records, const Placement& placement) const
{
    bool warned = false;
    for (const Record& data : records)
    {
        auto* target = TargetOf(data);
        if (target == nullptr)
        {
            if (placement.warnWhat != nullptr && !warned)
                WarnMissing(placement.warnWhat);
            warned = true;
            continue;
        }
        if (!placement.offsetIndex)
            target->SetLightmapIndex(data.lightmapIndex);
        else if (data.lightmapIndex >= 0)
        {
            // A stored index counts within the piece's own textures: with 5 entries already in the
            // list, base is 5 and stored index 2 becomes 7. With a negative index this branch is
            // not taken, so the target keeps the index it had.
            target->SetLightmapIndex(placement.base + data.lightmapIndex);
            // Compiled for renderer records alone; for terrains the block is dropped, whatever
            // markStatic says.
            if constexpr (std::is_same_v<Record, RendererData>)
            {
                if (placement.markStatic)
                    target->GetSceneObject()->SetStatic(true);
            }
        }
        // Independent of the index: a record with a negative index still gets its scale and
        // offset.
        if (placement.setScaleOffset)
            target->SetLightmapScaleOffset(data.lightmapScaleOffset);
    }
}

void LightmapSavingData::ClearLightMapAndLoadData()
{
    LightmapSettings::SetLightmaps({});
    LoadData();
}

void LightmapSavingData::Append(bool indexOnly)
{
    std::vector<LightmapData> list = LightmapSettings::Lightmaps();
    // The old length has to be taken before the textures are added, since it is the global index
    // of the piece's first one.
    const int base = static_cast<int>(list.size());
    LightmapSettings::SetLightmapsMode(EffectiveLightmapsMode());
    for (const TextureData& texture : EffectiveTextureDatas())
        list.push_back(EntryOf(texture));
    LightmapSettings::SetLightmaps(std::move(list));

    Point(rendererDatas, {base, true, !indexOnly, SetStaticFlag, "renderers"});
    Point(terrainDatas, {base, true, !indexOnly, false, "terrains"});
}

void LightmapSavingData::ReplaceData(bool indexOnly)
{
    LightmapSettings::SetLightmaps({});
    LightmapSettings::SetLightmapsMode(EffectiveLightmapsMode());
    std::vector<LightmapData> list;
    for (const TextureData& texture : EffectiveTextureDatas())
        list.push_back(EntryOf(texture));
    LightmapSettings::SetLightmaps(std::move(list));

    // The new list holds just this piece's textures, so stored indices are already global and need
    // no base; negative ones are written through.
    Point(rendererDatas, {0, false, !indexOnly, false, nullptr});
    Point(terrainDatas, {0, false, !indexOnly, false, nullptr});
}

void LightmapSavingData::ApplyLightMapSettings(int index)
{
    std::vector<LightmapData> list = LightmapSettings::Lightmaps();
    if (index < 0 || index >= static_cast<int>(list.size()))
        return;
    const std::vector<TextureData>& textures = EffectiveTextureDatas();
    const std::size_t first = static_cast<std::size_t>(index);
    // Index 4 in a list of 5 with 3 textures needs length 7: slots 5 and 6 are added, and the loop
    // then fills 4 to 6. A list that is long enough keeps its length and the entries past the
    // piece's.
    if (list.size() < first + textures.size())
        list.resize(first + textures.size());
    for (std::size_t k = 0; k < textures.size(); ++k)
        list[first + k] = EntryOf(textures[k]);
    LightmapSettings::SetLightmaps(std::move(list));

    Point(rendererDatas, {index, true, true, false, "renderers"});
    Point(terrainDatas, {index, true, true, false, nullptr});
}

// Described as well because EffectiveTextureDatas and GetOverrideTextureDatas hand lists of this
// type to the scripts.
KT_BIND_CLASS(LightmapSavingData::TextureData, HostObject, "LightmapSavingData.TextureData", false,
              LuaBind::Field<&LightmapSavingData::TextureData::lightmapFar>("lightmapFar"),
              LuaBind::Field<&LightmapSavingData::TextureData::lightmapNear>("lightmapNear"));
KT_BIND_CLASS(
    LightmapSavingData, Ostrel::Behaviour, "LightmapSavingData", true,
    LuaBind::Method<&LightmapSavingData::LoadData>("LoadData"),
    LuaBind::Method<&LightmapSavingData::ClearLightMapAndLoadData>("ClearLightMapAndLoadData"),
    LuaBind::Method<&LightmapSavingData::LoadLightmapIndex>("LoadLightmapIndex"),
    LuaBind::Method<&LightmapSavingData::ReplaceData>("ReplaceData"),
    LuaBind::Method<&LightmapSavingData::ApplyLightMapSettings>("ApplyLightMapSettings"),
    LuaBind::Method<&LightmapSavingData::GetOverrideTextureDatas>("GetOverrideTextureDatas"),
    LuaBind::Property<&LightmapSavingData::OverrideMode, &LightmapSavingData::SetOverrideMode>(
        "OverrideMode"),
    LuaBind::Property<&LightmapSavingData::EffectiveLightmapsMode, nullptr>("EffectiveLightmapsMode"),
    LuaBind::Property<&LightmapSavingData::EffectiveTextureDatas, nullptr>("EffectiveTextureDatas"),
    LuaBind::Property<&LightmapSavingData::HasOverrideTextureDatas, nullptr>("HasOverrideTextureDatas"),
    LuaBind::Field<&LightmapSavingData::lightmapIndexThreshold>("lightmapIndexThreshold"),
    LuaBind::Field<&LightmapSavingData::SetStaticFlag>("SetStaticFlag"));
