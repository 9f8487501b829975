// Bounds growth and containment tests.
#include "platform/engine/Bounds.h"

#include <algorithm>
#include <ostream>

namespace Ostrel
{

namespace
{

// Grows boxes by way of their corners: the minimum and maximum are widened, then SetMinMax turns
// them back into centre and extents. Another box is taken in by adding two opposite corners as
// points.
Vector3 Min3(const Vector3& a, const Vector3& b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

Vector3 Max3(const Vector3& a, const Vector3& b)
{
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

} // namespace

void Bounds::SetMinMax(const Vector3& min, const Vector3& max)
{
    // The extents come first because the centre is built from them: 2 to 6 gives extents 2 and
    // centre 4.
    extents = (max - min) * 0.5f;
    center = min + extents;
}

void Bounds::Encapsulate(const Vector3& point)
{
    SetMinMax(Min3(Min(), point), Max3(Max(), point));
}

void Bounds::Encapsulate(const Bounds& other)
{
    Encapsulate(other.center - other.extents);
    Encapsulate(other.center + other.extents);
}

bool Bounds::Contains(const Vector3& p) const
{
    const Vector3 lo = Min();
    const Vector3 hi = Max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

bool Bounds::Intersects(const Bounds& o) const
{
    const Vector3 lo = Min();
    const Vector3 hi = Max();
    const Vector3 olo = o.Min();
    const Vector3 ohi = o.Max();
    // Ranges overlap when each starts no later than the other ends: 0 to 2 meets 2 to 5, but not 3
    // to 5.
    return lo.x <= ohi.x && hi.x >= olo.x && lo.y <= ohi.y && hi.y >= olo.y && lo.z <= ohi.z && hi.z >= olo.z;
}

std::ostream& operator<<(std::ostream& os, const Bounds& b)
{
    return os << "Center: " << b.center << ", Extents: " << b.extents;
}

} // namespace Ostrel
