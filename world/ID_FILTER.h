// ID_FILTER: the classifier of world-object ids. An id reaches the scripts
// as a Lua number whose 64-bit pattern (the bits of the double as stored,
// not its value) carries the object class in its top byte. A Lua integer is
// first converted to a float, so its class is that of the double it becomes.
#pragma once

#include "luabridge/HostType.h"

#include <cstdint>

class ID_FILTER
{
public:
    // Static members only; a reference type for the Lua bridge.
    virtual ~ID_FILTER() = default;

    static constexpr std::uint64_t OBJPREFLAG_PLAYER = 0x00ULL << 56;
    static constexpr std::uint64_t OBJPREFLAG_NPC = 0x01ULL << 56;
    static constexpr std::uint64_t OBJPREFLAG_MATTER = 0x02ULL << 56;
    static constexpr std::uint64_t OBJPREFLAG_SUBOBJ = 0x03ULL << 56;
    static constexpr std::uint64_t OBJPREFLAG_DYNBLD = 0x04ULL << 56;
    static constexpr std::uint64_t OBJPREFLAG_SCENEMODELPROXY = 0x80ULL << 56;
    static constexpr std::uint64_t OBJPREFLAG_ALL = 0xFFULL << 56;

    static bool ISPLAYERID(double ID) { return Is(ID, OBJPREFLAG_PLAYER); }
    static bool ISNPCID(double ID) { return Is(ID, OBJPREFLAG_NPC); }
    static bool ISMATTERID(double ID) { return Is(ID, OBJPREFLAG_MATTER); }
    static bool ISSUBOBJECTID(double ID) { return Is(ID, OBJPREFLAG_SUBOBJ); }
    static bool ISDYNBLDID(double ID) { return Is(ID, OBJPREFLAG_DYNBLD); }
    static bool ISMODELPROXYRENDERMODEL(double ID) { return Is(ID, OBJPREFLAG_SCENEMODELPROXY); }

private:
    static bool Is(double ID, std::uint64_t flag);
};

KT_HOST_TYPE(ID_FILTER);
