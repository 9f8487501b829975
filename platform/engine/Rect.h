// Axis-aligned 2D rectangle given by position (its minimum corner) and size;
// == is exact.
#pragma once

#include "platform/engine/Vector2.h"

#include <iosfwd>

namespace Ostrel
{

// Stores a rectangle as a corner plus a size and derives the maximum edges, the centre and both
// tests from those four floats on demand, so there is no cached edge to keep up to date. With a
// negative width or height, Contains is false for every point, because the maximum edge then lies
// below the minimum.
struct Rect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    static constexpr Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax)
    {
        // MinMaxRect(1, 2, 4, 6) gives x 1, y 2, width 3 and height 4.
        return {xmin, ymin, xmax - xmin, ymax - ymin};
    }

    constexpr float XMin() const { return x; }
    constexpr float YMin() const { return y; }
    constexpr float XMax() const { return x + width; }
    constexpr float YMax() const { return y + height; }
    constexpr Vector2 Position() const { return {x, y}; }
    constexpr Vector2 Size() const { return {width, height}; }
    constexpr Vector2 Center() const { return {x + width / 2.0f, y + height / 2.0f}; }

    // Minimum edges inclusive, maximum edges exclusive.
    constexpr bool Contains(const Vector2& p) const
    {
        return p.x >= XMin() && p.x < XMax() && p.y >= YMin() && p.y < YMax();
    }
    // True when the interiors intersect.
    constexpr bool Overlaps(const Rect& o) const
    {
        // Strict comparisons: spans 0..1 and 1..2 only share an edge and do not overlap.
        return o.XMax() > XMin() && o.XMin() < XMax() && o.YMax() > YMin() && o.YMin() < YMax();
    }

    constexpr bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rect& r);

} // namespace Ostrel
