// AnimatorStateInfo: what an animator tells of the state a layer plays (or
// of the state a running transition leads to). All zero for none. Hashes are
// the engine's name hash (NameHash.h): the full path is "LayerName.StateName".
#pragma once

#include <cstdint>
#include <string_view>

namespace Ostrel
{

struct AnimatorStateInfo
{
    std::int32_t fullPathHash = 0;
    std::int32_t shortNameHash = 0;
    std::int32_t tagHash = 0;
    // Loops played so far plus the fraction of the current one.
    float normalizedTime = 0.0f;
    // Seconds of one loop at speed 1.
    float length = 0.0f;
    bool loop = false;
    float speed = 0.0f;
    float speedMultiplier = 0.0f;

    // Against the full path or the short name.
    bool IsName(std::string_view name) const;
    bool IsTag(std::string_view tag) const;
};

} // namespace Ostrel
