// Fuzz target for the MPPC decompressor: the input (after a first byte that
// seeds the cut points) is decoded in one call and again cut into pieces;
// both must give the same bytes, or both a decode error. The same bytes
// compressed and decompressed again must come back unchanged.
#include "net/vexo/CompressARCFourSecurity.h"
#include "net/vexo/Decompress.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

namespace
{

using VEXO::Common::Security::CompressARCFourSecurity;
using VEXO::Common::Security::Decompress;
using VEXO::Common::Security::DecompressError;
using VEXO::Common::Security::Octets;
using Bytes = std::vector<std::uint8_t>;

// The bytes decoded, or nothing after a decode error.
std::optional<Bytes> Decode(std::span<const std::uint8_t> stream, std::uint32_t seed)
{
    Decompress decompress;
    Bytes out;
    std::uint32_t x = seed;
    try
    {
        for (std::size_t at = 0; at < stream.size();)
        {
            std::size_t n = stream.size() - at;
            if (seed != 0)
            {
                x = x * 1103515245u + 12345u;
                n = std::min<std::size_t>(n, 1 + (x >> 16) % 97);
            }
            Octets o{stream.subspan(at, n)};
            decompress.Update(o);
            out.insert(out.end(), o.buffer()->data(), o.buffer()->data() + o.size());
            at += n;
        }
    }
    catch (const DecompressError&)
    {
        return std::nullopt;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    const std::span<const std::uint8_t> stream(data + 1, size - 1);
    if (Decode(stream, 0) != Decode(stream, data[0] | 1u))
    {
        std::abort(); // cutting the stream changed what it decodes to
    }

    CompressARCFourSecurity::Compress compress;
    Octets o{stream};
    compress.Final(o);
    const std::optional<Bytes> back =
        Decode(std::span<const std::uint8_t>(o.buffer()->data(), o.size()), data[0]);
    if (!back || !std::equal(back->begin(), back->end(), stream.begin(), stream.end()))
    {
        std::abort(); // the round trip lost or changed bytes
    }
    return 0;
}
