// The checked target of a stream's Seek, shared by the streams that keep
// their own position.
#pragma once

#include <cstdint>
#include <string>

// base + offset, for a seek from base (the stream's start, position or
// end): ArgumentException "negative stream pos" when it would be below 0,
// ArgumentOutOfRangeException for "offset" with outOfRange when it would
// pass maxPosition. A position past the stream's end is allowed.
std::int64_t SeekPosition(std::int64_t base, std::int64_t offset, std::int64_t maxPosition,
                          const std::string& outOfRange);
