// RectOffset: insets from the four edges of a rectangle, in whole units (a
// layout group's padding).
#pragma once

namespace Ostrel
{

struct RectOffset
{
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;

    constexpr int Horizontal() const { return left + right; }
    constexpr int Vertical() const { return top + bottom; }
    constexpr bool operator==(const RectOffset&) const = default;
};

} // namespace Ostrel
