// Terrain: the least terrain component the host needs: where its baked
// lightmap lies in the global list (LightmapSettings), its height map's
// pixel error and the active terrain of the scene. A terrain's lightmap index is -1 (none) and its
// scale/offset (1, 1, 0, 0) at first. The active terrain is the one enabled most recently among those that
// are still active and enabled; null when there is none. Main thread only.
#pragma once

#include "platform/engine/Behaviour.h"
#include "platform/engine/Vector4.h"

namespace Ostrel
{

class Terrain : public Behaviour
{
public:
    Terrain() = default;

    static Terrain* ActiveTerrain();

    int LightmapIndex() const { return m_lightmapIndex; }
    void SetLightmapIndex(int index) { m_lightmapIndex = index; }
    // (scale x, scale y, offset x, offset y) of the lightmap coordinates.
    const Vector4& LightmapScaleOffset() const { return m_lightmapScaleOffset; }
    void SetLightmapScaleOffset(const Vector4& scaleOffset) { m_lightmapScaleOffset = scaleOffset; }

    std::unique_ptr<Component> CloneFor(const CloneMap& map) const override;

    // ---- Height-map detail ----
    // The height map's pixel error, 5 at first; a copy keeps it.
    float HeightmapPixelError() const { return m_heightmapPixelError; }
    void SetHeightmapPixelError(float pixelError) { m_heightmapPixelError = pixelError; }

protected:
    void OnEnable() override;
    void OnDisable(DisableReason reason) override;

private:
    friend class Engine;
    static void Reset();

    int m_lightmapIndex = -1;
    Vector4 m_lightmapScaleOffset{1.0f, 1.0f, 0.0f, 0.0f};
    float m_heightmapPixelError = 5.0f;
};

} // namespace Ostrel
