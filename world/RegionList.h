// RegionList: the rectangular regions of a world object on the ground plane
// (x and z of the world position), in the order added, and which one the
// object stands in now. The first region that holds the point wins; a region
// with a negative width or height holds no point. Main thread only.
#pragma once

#include "platform/engine/Rect.h"

#include <cstdint>
#include <vector>

class RegionList
{
public:
    struct Region
    {
        std::int32_t id = 0;
        Ostrel::Rect rc;
    };

    // A region from its four edges: x from l to r, y from t to b.
    void AddRegion(std::int32_t id, float l, float t, float r, float b);

    // Finds the region that holds (x, y) (x from xMin inclusive to xMax
    // exclusive, y likewise); true when the current region changed, also to
    // none (-1).
    bool Tick(float x, float y);

    // The current region's id, or -1 for none.
    std::int32_t CurRegion() const;
    int CurRegionIndex() const { return m_nCurRegion; }
    const std::vector<Region>& Regions() const { return m_regions; }

private:
    std::vector<Region> m_regions;
    int m_nCurRegion = -1;
};
