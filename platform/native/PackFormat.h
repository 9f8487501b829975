// The layout of a pack file (see docs/pack-format.md): a 32-byte header, the
// entries' bytes, and an index of the entries. The readers here check every
// length against the bytes that exist before they allocate or read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct PackHeader
{
    std::uint32_t algorithmId = 0;
    std::uint32_t entryCount = 0;
    std::uint64_t indexOffset = 0;
    std::uint64_t indexSize = 0;
};

// One entry: its unified logical path and where its bytes lie in the file.
// A stored entry's bytes are the file itself; a compressed entry's bytes are
// a zlib stream that inflates to originalSize bytes.
struct PackEntry
{
    std::string path;
    std::uint64_t offset = 0;
    std::uint64_t storedSize = 0;
    std::uint64_t originalSize = 0;
    bool compressed = false;
};

class PackFormat
{
public:
    static constexpr std::size_t HeaderSize = 32;
    static constexpr std::uint32_t Version = 1;
    // The package algorithm of every pack this library reads and writes.
    static constexpr std::uint32_t AlgorithmId = 161;
    // Fixed bytes of an index record besides its path.
    static constexpr std::size_t RecordFixedSize = 2 + 1 + 3 * 8;
    static constexpr std::size_t MaxPathBytes = 0xFFFF;
    // A compressed entry is read whole, so it inflates to at most this.
    static constexpr std::uint64_t MaxCompressedOriginalSize = 0x7FFFFFFF;
    // The most bytes one byte of a zlib stream can inflate to. A deflate
    // length/distance pair gives at most 258 bytes and takes at least one bit
    // for each of its two codes, so 8 bits give at most 1032 bytes; the
    // stream's header, trailer and block headers give none. A compressed
    // entry recorded as larger than its stored size times this is refused
    // when the index is read.
    static constexpr std::uint64_t MaxInflateRatio = 1032;

    static std::vector<std::uint8_t> EncodeHeader(const PackHeader& header);
    // The index records of entries, in the given order. Every path must be
    // 1 to MaxPathBytes bytes.
    static std::vector<std::uint8_t> EncodeIndex(std::span<const PackEntry> entries);

    // The header of a file of fileSize bytes whose first HeaderSize bytes
    // are `bytes`; nothing, with the reason in `error`, when the magic, the
    // version or the index bounds are wrong.
    static std::optional<PackHeader> ParseHeader(std::span<const std::uint8_t> bytes, std::uint64_t fileSize,
                                                 std::string& error);
    // The entries of the index bytes of a checked header; nothing, with the
    // reason in `error`, when a record is cut short, names a path that is not
    // in unified form or is listed twice, has unknown flags, points outside
    // the data before the index, or records an original size its bytes
    // cannot have.
    static std::optional<std::vector<PackEntry>> ParseIndex(std::span<const std::uint8_t> index,
                                                            const PackHeader& header, std::string& error);
};
