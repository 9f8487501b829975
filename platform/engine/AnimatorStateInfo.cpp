// The name tests of a state info.
#include "platform/engine/AnimatorStateInfo.h"

#include "platform/engine/NameHash.h"

namespace Ostrel
{

bool AnimatorStateInfo::IsName(std::string_view name) const
{
    const std::int32_t hash = NameHash(name);
    return hash == fullPathHash || hash == shortNameHash;
}

bool AnimatorStateInfo::IsTag(std::string_view tag) const
{
    return NameHash(tag) == tagHash;
}

} // namespace Ostrel
