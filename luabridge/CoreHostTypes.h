// Descriptors of the base-library value types that the reflection path
// names and that cross into Lua as handles when a value is pushed as an
// object: the integers of every width, the two floating-point types, the
// boolean and the text. (The general marshalling pushes the 64-bit integers
// boxed; the narrower numbers, booleans and texts only when a value is
// pushed as an object, as the reflection path does.)
#pragma once

#include "luabridge/HostType.h"
#include "util/NullableString.h"

#include <cstdint>

KT_HOST_TYPE(bool);
KT_HOST_TYPE(std::int8_t);
KT_HOST_TYPE(std::uint8_t);
KT_HOST_TYPE(std::int16_t);
KT_HOST_TYPE(std::uint16_t);
KT_HOST_TYPE(std::int32_t);
KT_HOST_TYPE(std::uint32_t);
KT_HOST_TYPE(std::int64_t);
KT_HOST_TYPE(std::uint64_t);
KT_HOST_TYPE(float);
KT_HOST_TYPE(double);
KT_HOST_TYPE(KTString);
