// Conversions between the byte and the float colour.
#include "platform/engine/Color32.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace Ostrel
{

namespace
{

std::uint8_t ToByte(float channel)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}

} // namespace

Color32 Color32::FromColor(const Color& c)
{
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

Color Color32::ToColor() const
{
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

std::ostream& operator<<(std::ostream& os, const Color32& c)
{
    // The int casts make the stream print numbers; a uint8_t would come out as a character.
    return os << "RGBA(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ')';
}

} // namespace Ostrel
