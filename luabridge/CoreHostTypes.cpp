// Descriptors of the base-library value types.
#include "luabridge/CoreHostTypes.h"

#include "luabridge/HostObject.h"

// Defines the descriptors of the plain value types, each with HostObject as its base, a "Core."
// name and no members. Each line answers a KT_HOST_TYPE line in the header, so a new type needs
// both.
KT_HOST_TYPE_INFO(bool, HostObject, "Core.Boolean", false);
KT_HOST_TYPE_INFO(std::int8_t, HostObject, "Core.SByte", false);
KT_HOST_TYPE_INFO(std::uint8_t, HostObject, "Core.Byte", false);
KT_HOST_TYPE_INFO(std::int16_t, HostObject, "Core.Int16", false);
KT_HOST_TYPE_INFO(std::uint16_t, HostObject, "Core.UInt16", false);
KT_HOST_TYPE_INFO(std::int32_t, HostObject, "Core.Int32", false);
KT_HOST_TYPE_INFO(std::uint32_t, HostObject, "Core.UInt32", false);
KT_HOST_TYPE_INFO(std::int64_t, HostObject, "Core.Int64", false);
KT_HOST_TYPE_INFO(std::uint64_t, HostObject, "Core.UInt64", false);
KT_HOST_TYPE_INFO(float, HostObject, "Core.Single", false);
KT_HOST_TYPE_INFO(double, HostObject, "Core.Double", false);
// The text type described is KTString, not std::string.
KT_HOST_TYPE_INFO(KTString, HostObject, "Core.String", false);
