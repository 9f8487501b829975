// A hash value built by combining parts: start from Init (17) and Append each
// part, which multiplies by 31 and adds in wrapping 32-bit signed arithmetic.
#pragma once

#include <cstdint>

class HashCode
{
public:
    explicit HashCode(std::int32_t value) : m_value(value) {}

    // A hash holding 17.
    static HashCode Init();

    // A new hash holding Value() * 31 + add, wrapping around at 32 bits; this
    // hash is not changed.
    HashCode Append(std::int32_t add) const;

    std::int32_t Value() const { return m_value; }

private:
    std::int32_t m_value;
};
