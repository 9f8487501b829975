// The root of the host objects and its descriptor.
#include "luabridge/HostObject.h"

constinit const HostType HostTypeOf<HostObject>::info{"Core.Object", nullptr, HostType::Kind::Reference,
                                                      true};

[[maybe_unused]] static const bool s_rootEnrolled = HostType::Enrol(typeid(HostObject), TypeOf<HostObject>());

const HostType& HostObject::GetHostType() const
{
    return TypeOf<HostObject>();
}
