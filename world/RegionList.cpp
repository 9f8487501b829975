// The regions of a world object.
#include "world/RegionList.h"

#include <cstddef>

// Tracks the index of the first region that holds the object's point; Tick reports a change of
// that index and CurRegion turns it into an id. Regions are appended, so a stored index stays
// valid.
void RegionList::AddRegion(std::int32_t id, float l, float t, float r, float b)
{
    m_regions.push_back(Region{id, Ostrel::Rect::MinMaxRect(l, t, r, b)});
}

bool RegionList::Tick(float x, float y)
{
    const Ostrel::Vector2 point(x, y);
    for (std::size_t i = 0; i < m_regions.size(); ++i)
    {
        if (!m_regions[i].rc.Contains(point))
            continue;
        // Compared by index, so moving between two regions with the same id still counts as a
        // change.
        if (static_cast<int>(i) == m_nCurRegion)
            return false;
        m_nCurRegion = static_cast<int>(i);
        return true;
    }
    if (m_nCurRegion == -1)
        return false;
    m_nCurRegion = -1;
    return true;
}

std::int32_t RegionList::CurRegion() const
{
    return m_nCurRegion >= 0 ? m_regions[static_cast<std::size_t>(m_nCurRegion)].id : -1;
}
