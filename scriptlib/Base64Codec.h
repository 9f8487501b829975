// Base64Codec: Base64 of RFC 4648 (standard alphabet, with padding) over
// nettle, shared by the encoding and protocol functions of "GameUtil".
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace Base64Codec
{

// Malformed Base64 text.
class Base64Error : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

std::string Encode(std::span<const std::uint8_t> bytes);
// The decoded bytes; Base64Error for text that is no padded Base64 (wrong
// characters, a wrong length or missing padding).
std::vector<std::uint8_t> Decode(std::string_view text);

} // namespace Base64Codec
