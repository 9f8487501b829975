// The world-object id classifier and its Lua description.
#include "world/ID_FILTER.h"

#include "luabridge/LuaBind.h"

#include <bit>

namespace
{
// The read-only accessor of a class constant.
template <std::uint64_t V> std::uint64_t Constant()
{
    return V;
}
} // namespace

bool ID_FILTER::Is(double ID, std::uint64_t flag)
{
    // Compares the top byte of the stored bits, not of the number's value. 0.0 has top byte 0x00
    // and counts as a player, -0.0 has 0x80 and counts as a scene model proxy, and 1.0 has 0x3F
    // and matches no class. Arithmetic on an id can therefore change its class.
    return (std::bit_cast<std::uint64_t>(ID) & OBJPREFLAG_ALL) == flag;
}

// The constants go through Constant because a property is bound to a getter function, and the null
// setter makes them read-only. Is stays private, so scripts classify ids with the named tests.
KT_BIND_CLASS(ID_FILTER, HostObject, "ID_FILTER", true,
              LuaBind::Property<&Constant<ID_FILTER::OBJPREFLAG_PLAYER>, nullptr>("OBJPREFLAG_PLAYER"),
              LuaBind::Property<&Constant<ID_FILTER::OBJPREFLAG_NPC>, nullptr>("OBJPREFLAG_NPC"),
              LuaBind::Property<&Constant<ID_FILTER::OBJPREFLAG_MATTER>, nullptr>("OBJPREFLAG_MATTER"),
              LuaBind::Property<&Constant<ID_FILTER::OBJPREFLAG_SUBOBJ>, nullptr>("OBJPREFLAG_SUBOBJ"),
              LuaBind::Property<&Constant<ID_FILTER::OBJPREFLAG_DYNBLD>, nullptr>("OBJPREFLAG_DYNBLD"),
              LuaBind::Property<&Constant<ID_FILTER::OBJPREFLAG_SCENEMODELPROXY>, nullptr>(
                  "OBJPREFLAG_SCENEMODELPROXY"),
              LuaBind::Property<&Constant<ID_FILTER::OBJPREFLAG_ALL>, nullptr>("OBJPREFLAG_ALL"),
              LuaBind::StaticMethod<&ID_FILTER::ISPLAYERID>("ISPLAYERID"),
              LuaBind::StaticMethod<&ID_FILTER::ISNPCID>("ISNPCID"),
              LuaBind::StaticMethod<&ID_FILTER::ISMATTERID>("ISMATTERID"),
              LuaBind::StaticMethod<&ID_FILTER::ISSUBOBJECTID>("ISSUBOBJECTID"),
              LuaBind::StaticMethod<&ID_FILTER::ISDYNBLDID>("ISDYNBLDID"),
              LuaBind::StaticMethod<&ID_FILTER::ISMODELPROXYRENDERMODEL>("ISMODELPROXYRENDERMODEL"));
