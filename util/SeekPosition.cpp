// The checked seek target.
#include "util/SeekPosition.h"

#include "util/ArgumentErrors.h"

std::int64_t SeekPosition(std::int64_t base, std::int64_t offset, std::int64_t maxPosition,
                          const std::string& outOfRange)
{
    // Both tests compare offset with a difference, so nothing overflows while base is within
    // 0..maxPosition: base 10, maximum 100 accepts -10 to 90.
    if (offset < -base)
        throw ArgumentException("", "negative stream pos");
    if (offset > maxPosition - base)
        throw ArgumentOutOfRangeException("offset", outOfRange);
    return base + offset;
}
