// FNV-1a, 32 bits.
#include "platform/engine/NameHash.h"

namespace Ostrel
{

// Xors each byte into h, then multiplies; the unsigned product wraps modulo 2^32 by definition.
std::int32_t NameHash(std::string_view name)
{
    std::uint32_t h = 2166136261U;
    for (char c : name)
    {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619U;
    }
    return static_cast<std::int32_t>(h);
}

} // namespace Ostrel
