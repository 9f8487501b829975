// LightmapSavingData: the baked lightmaps a scene piece brings with it. It
// keeps the piece's lightmap textures and, for each of its renderers and
// terrains, the lightmap index (within the piece's own texture list;
// negative: no lightmap) and scale/offset of the bake. When the piece is
// loaded, scripts append its textures to the engine's global lightmap list,
// or make them the whole list, and point its renderers and terrains at the
// matching entries. A missing renderer or terrain is warned about once per
// call and skipped. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/LightmapSettings.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Terrain.h"
#include "platform/engine/Vector4.h"

#include <vector>

class LightmapSavingData : public Ostrel::Behaviour
{
public:
    // Renderers that share the baked lightmap coordinates of a source
    // renderer; carried with the data.
    struct UVShares
    {
        Ostrel::Handle<Ostrel::Renderer> sourceRender;
        std::vector<Ostrel::Handle<Ostrel::Renderer>> targetRenders;
    };
    // One lightmap of the piece: the far map becomes the entry's colour
    // map, the near map its directional map.
    struct TextureData
    {
        Ostrel::Handle<Ostrel::Texture2D> lightmapFar;
        Ostrel::Handle<Ostrel::Texture2D> lightmapNear;
    };
    struct TerrainData
    {
        Ostrel::Handle<Ostrel::Terrain> terrain;
        int lightmapIndex = -1;
        Ostrel::Vector4 lightmapScaleOffset{1.0f, 1.0f, 0.0f, 0.0f};
    };
    struct RendererData
    {
        Ostrel::Handle<Ostrel::Renderer> renderer;
        int lightmapIndex = -1;
        Ostrel::Vector4 lightmapScaleOffset{1.0f, 1.0f, 0.0f, 0.0f};
    };

    LightmapSavingData() = default;

    std::vector<UVShares> uvShares;
    bool isOverrideModeAndTexture = false;
    Ostrel::LightmapsMode overrideLightmapsMode = Ostrel::LightmapsMode::NonDirectional;
    std::vector<TextureData> overrideTextureDatas;
    Ostrel::LightmapsMode lightmapsMode = Ostrel::LightmapsMode::NonDirectional;
    std::vector<TextureData> textureDatas;
    // For the scripts; not read here.
    static int lightmapIndexThreshold;
    // When set, the scene objects of the renderers given a lightmap by an
    // append are marked static.
    static bool SetStaticFlag;
    std::vector<TerrainData> terrainDatas;
    std::vector<RendererData> rendererDatas;

    bool OverrideMode() const { return isOverrideModeAndTexture; }
    void SetOverrideMode(bool on) { isOverrideModeAndTexture = on; }
    // The override mode and textures when overriding, else the piece's own.
    Ostrel::LightmapsMode EffectiveLightmapsMode() const;
    const std::vector<TextureData>& EffectiveTextureDatas() const;
    bool HasOverrideTextureDatas() const { return !overrideTextureDatas.empty(); }
    const std::vector<TextureData>& GetOverrideTextureDatas() const { return overrideTextureDatas; }

    // Appends the piece's lightmaps to the global list and points the
    // renderers and terrains at the list's old length plus their stored
    // index, with their stored scale/offset.
    void LoadData() { Append(false); }
    // Empties the global list first, then LoadData.
    void ClearLightMapAndLoadData();
    // LoadData without touching any scale/offset.
    void LoadLightmapIndex() { Append(true); }
    // Makes the piece's lightmaps the whole list; the stored indices are
    // applied as they are, the scale/offsets unless indexOnly.
    void ReplaceData(bool indexOnly);
    // Puts the piece's lightmaps at slot index of the list (record k at
    // index + k, the list growing past its end when needed) and points the
    // renderers and terrains at index plus their stored index. Nothing
    // happens when index is negative or not below the list's length.
    void ApplyLightMapSettings(int index);

private:
    // How one call points the records' targets into the list.
    struct Placement
    {
        int base;             // added to a stored index that is not negative
        bool offsetIndex;     // false: the stored index as it is, negative too
        bool setScaleOffset;  // the stored scale/offset too
        bool markStatic;      // mark the scene objects of renderers given an index
        const char* warnWhat; // what a missing target is called; null: no warning
    };

    void Append(bool indexOnly);
    template <class Record> void Point(const std::vector<Record>& records, const Placement& placement) const;
    void WarnMissing(const char* what) const;
};

KT_HOST_TYPE(LightmapSavingData);
KT_HOST_TYPE(LightmapSavingData::TextureData);
