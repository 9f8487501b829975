// Descriptors of the base-library value types that cross into Lua as
// handles: the 64-bit integers (the general marshalling pushes them boxed).
#pragma once

#include "luabridge/HostType.h"

#include <cstdint>

KT_HOST_TYPE(std::int64_t);
KT_HOST_TYPE(std::uint64_t);
