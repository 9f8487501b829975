// The engine's 32-bit name hash: state, parameter and clip names of the
// animators are looked up by it. FNV-1a over the name's UTF-8 bytes.
#pragma once

#include <cstdint>
#include <string_view>

namespace Ostrel
{

std::int32_t NameHash(std::string_view name);

} // namespace Ostrel
