// Descriptors of the base-library value types.
#include "luabridge/CoreHostTypes.h"

#include "luabridge/HostObject.h"

KT_HOST_TYPE_INFO(std::int64_t, HostObject, "Core.Int64", false);
KT_HOST_TYPE_INFO(std::uint64_t, HostObject, "Core.UInt64", false);
