// Hash combining in wrapping 32-bit arithmetic.
#include "util/HashCode.h"

HashCode HashCode::Init()
{
    return HashCode(17);
}

HashCode HashCode::Append(std::int32_t add) const
{
    // Unsigned arithmetic wraps by definition; the conversion back to signed
    // is two's complement.
    const std::uint32_t mixed = static_cast<std::uint32_t>(m_value) * 31u + static_cast<std::uint32_t>(add);
    return HashCode(static_cast<std::int32_t>(mixed));
}
