// The client's header in front of every asset-bundle file: the bundle's
// kind, option flags and the bundles it depends on. The engine's bundle
// data begins at the first byte after it.
//
// Layout (little-endian): int32 version (1 when written, ignored when read),
// int32 special type, int32 options, int32 count, then count entries of two
// strings, name and path; a string is its byte length in the 7-bit encoding
// followed by that many bytes of UTF-8. A header without dependencies is 16
// bytes.
#pragma once

#include "util/NullableString.h"
#include "util/Stream.h"

#include <cstdint>
#include <optional>
#include <vector>

class KTAssetBundleHeader
{
public:
    enum class BundleSpecialType : std::int32_t
    {
        None = 0,
        Material = 1,
        Texture = 2,
        Atlas = 3,
    };

    // Flags, combined by bitwise or.
    enum BundleOption : std::int32_t
    {
        ManuallyResolve = 1,
        DonotReleaseRes = 2,
        SepFile = 4,
        DonotReleaseBundle = 8,
    };

    struct DepInfo
    {
        KTString name;
        // The dependency's bundle path, in unified form.
        KTString path;
    };

    static constexpr std::int32_t cur_ver = 1;

    BundleSpecialType specialType = BundleSpecialType::None;
    std::int32_t option = 0;
    // None until a header is loaded; the dependencies in file order.
    std::optional<std::vector<DepInfo>> deps;

    bool HasOption(BundleOption flag) const { return (option & flag) != 0; }

    // Reads one header from the position of s and leaves s at the first byte
    // of the engine bundle, reading no byte beyond the header. The texts are
    // interned (StringCacheByChars::ReadUniqueUTF8String). A stream that ends
    // inside the header raises EndOfStreamException, also when count or a
    // string length asks for more bytes than s has left (checked before
    // anything of that size is made); a negative count raises IOException
    // "Invalid bundle header (dependency count < 0)". The header is changed
    // only by a complete read.
    void Load(Stream& s);
    // Writes the header at the position of s.
    void Save(Stream& s) const;
};
