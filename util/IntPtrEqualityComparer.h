// Equality of native pointer values; the hash is the pointer's low 32 bits.
// Also serves directly as the hasher and key equality of std hashed
// containers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ValueEqualityComparers
{

class IntPtrEqualityComparer
{
public:
    static const IntPtrEqualityComparer& Instance();

    bool Equals(const void* x, const void* y) const { return x == y; }
    std::int32_t GetHashCode(const void* p) const
    {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)));
    }

    bool operator()(const void* x, const void* y) const { return Equals(x, y); }
    std::size_t operator()(const void* p) const { return static_cast<std::uint32_t>(GetHashCode(p)); }
};

} // namespace ValueEqualityComparers
