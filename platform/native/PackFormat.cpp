// Encoding and checked parsing of pack headers and indexes.
#include "platform/native/PackFormat.h"

#include "platform/native/LogicalPath.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace
{

// Turns pack headers and indexes into little-endian bytes and back, refusing input that breaks the
// layout. A reader calls ParseHeader first, since it bounds the index position, size and entry
// count against the file, and then gives that header and the index bytes to ParseIndex, which
// checks each record against them. The encoders check nothing, and their field order must match
// the offsets used by the parsers. Each refusal returns nothing and puts the reason in error.
constexpr std::uint8_t Magic[4] = {'K', 'T', 'P', 'K'};
constexpr std::uint8_t FlagCompressed = 1;

// Lowest byte first, keeping only the given number of bytes: 0x0102 in two bytes is written as 02
// 01.
void PutLE(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t GetLE(std::span<const std::uint8_t> bytes, std::size_t at, int count)
{
    std::uint64_t value = 0;
    // Widened before the shift, because shifting a promoted int by up to 56 bits would be
    // undefined. Bounds are not checked here; callers make sure that at + count lies within bytes.
    for (int i = 0; i < count; ++i)
        value |= static_cast<std::uint64_t>(bytes[at + i]) << (8 * i);
    return value;
}

} // namespace

std::vector<std::uint8_t> PackFormat::EncodeHeader(const PackHeader& header)
{
    // The fields take 4, 4, 4, 4, 8 and 8 bytes, so they begin at 0, 4, 8, 12, 16 and 24, where
    // ParseHeader reads them.
    std::vector<std::uint8_t> out(std::begin(Magic), std::end(Magic));
    PutLE(out, Version, 4);
    PutLE(out, header.algorithmId, 4);
    PutLE(out, header.entryCount, 4);
    PutLE(out, header.indexOffset, 8);
    PutLE(out, header.indexSize, 8);
    return out;
}

std::vector<std::uint8_t> PackFormat::EncodeIndex(std::span<const PackEntry> entries)
{
    std::vector<std::uint8_t> out;
    for (const PackEntry& entry : entries)
    {
        // A record is the path length (2), the path, the flags (1) and three numbers of 8 bytes,
        // so a path of 10 bytes gives a record of 37.
        PutLE(out, entry.path.size(), 2);
        out.insert(out.end(), entry.path.begin(), entry.path.end());
        out.push_back(entry.compressed ? FlagCompressed : 0);
        PutLE(out, entry.offset, 8);
        PutLE(out, entry.storedSize, 8);
        PutLE(out, entry.originalSize, 8);
    }
    return out;
}

std::optional<PackHeader> PackFormat::ParseHeader(std::span<const std::uint8_t> bytes, std::uint64_t fileSize,
                                                  std::string& error)
{
    if (bytes.size() < HeaderSize || fileSize < HeaderSize)
    {
        error = "shorter than a pack header";
        return std::nullopt;
    }
    if (std::memcmp(bytes.data(), Magic, sizeof Magic) != 0)
    {
        error = "not a pack file";
        return std::nullopt;
    }
    if (GetLE(bytes, 4, 4) != Version)
    {
        error = "unknown pack version " + std::to_string(GetLE(bytes, 4, 4));
        return std::nullopt;
    }
    PackHeader header;
    header.algorithmId = static_cast<std::uint32_t>(GetLE(bytes, 8, 4));
    header.entryCount = static_cast<std::uint32_t>(GetLE(bytes, 12, 4));
    header.indexOffset = GetLE(bytes, 16, 8);
    header.indexSize = GetLE(bytes, 24, 8);
    // The offset is tested first, so the subtraction cannot wrap, and offset plus size is never
    // formed, as it could overflow. In a file of 1000 bytes an index at 900 may have at most 100.
    if (header.indexOffset < HeaderSize || header.indexOffset > fileSize ||
        header.indexSize > fileSize - header.indexOffset)
    {
        error = "index outside the file";
        return std::nullopt;
    }
    // Limits the count before ParseIndex reserves memory for that many entries.
    if (header.entryCount > header.indexSize / RecordFixedSize)
    {
        error = "more entries than the index can hold";
        return std::nullopt;
    }
    return header;
}

std::optional<std::vector<PackEntry>> PackFormat::ParseIndex(std::span<const std::uint8_t> index,
                                                             const PackHeader& header, std::string& error)
{
    if (index.size() != header.indexSize || header.entryCount > index.size() / RecordFixedSize)
    {
        error = "index size does not match the header";
        return std::nullopt;
    }
    std::vector<PackEntry> entries;
    entries.reserve(header.entryCount);
    std::unordered_set<std::string_view> seen;
    std::size_t at = 0;
    for (std::uint32_t i = 0; i < header.entryCount; ++i)
    {
        const std::string where = "index record " + std::to_string(i) + ": ";
        // at never passes the end of the index, so this subtraction cannot wrap.
        if (index.size() - at < RecordFixedSize)
        {
            error = where + "cut short";
            return std::nullopt;
        }
        const std::size_t pathBytes = GetLE(index, at, 2);
        at += 2;
        // The two length bytes are already consumed, hence the -2. Passing this test covers the
        // path, the flags and the three numbers, so the reads below need no further checks.
        if (pathBytes == 0 || index.size() - at < pathBytes + RecordFixedSize - 2)
        {
            error = where + "path length out of bounds";
            return std::nullopt;
        }
        PackEntry entry;
        entry.path.assign(reinterpret_cast<const char*>(index.data() + at), pathBytes);
        at += pathBytes;
        const std::uint8_t flags = index[at++];
        entry.compressed = (flags & FlagCompressed) != 0;
        entry.offset = GetLE(index, at, 8);
        entry.storedSize = GetLE(index, at + 8, 8);
        entry.originalSize = GetLE(index, at + 16, 8);
        at += 24;
        // Lookups compare the stored text exactly, so a path in another form would not be found by
        // its unified path.
        if (LogicalPath::Unify(entry.path) != entry.path)
        {
            error = where + "path " + LogicalPath::Quoted(entry.path) + " is not in unified form";
            return std::nullopt;
        }
        if ((flags & ~FlagCompressed) != 0)
        {
            error = where + "unknown flags";
            return std::nullopt;
        }
        // Data must lie between the header and the index. With the index at 1000, an entry at 900
        // may store at most 100 bytes.
        if (entry.offset < HeaderSize || entry.offset > header.indexOffset ||
            entry.storedSize > header.indexOffset - entry.offset)
        {
            error = where + "data outside the file's data area";
            return std::nullopt;
        }
        // A compressed entry is held to the size cap; a stored one must have two equal sizes,
        // since its bytes are read as they are.
        if (entry.compressed ? entry.originalSize > MaxCompressedOriginalSize
                             : entry.originalSize != entry.storedSize)
        {
            error = where + "wrong original size";
            return std::nullopt;
        }
        // The original size is within MaxCompressedOriginalSize here, so
        // capping the stored size there changes nothing but keeps the
        // product from overflowing.
        if (entry.compressed &&
            entry.originalSize > std::min(entry.storedSize, MaxCompressedOriginalSize) * MaxInflateRatio)
        {
            error = where + "original size more than the compressed bytes can inflate to";
            return std::nullopt;
        }
        entries.push_back(std::move(entry));
    }
    // The records must fill the index exactly, so a wrong entry count does not pass unnoticed.
    if (at != index.size())
    {
        error = "bytes after the last index record";
        return std::nullopt;
    }
    // Runs after the list is complete, because seen holds views into the entries' own path
    // strings, which must not move while the set is in use.
    for (const PackEntry& entry : entries)
    {
        if (!seen.insert(entry.path).second)
        {
            error = "path " + LogicalPath::Quoted(entry.path) + " listed twice";
            return std::nullopt;
        }
    }
    return entries;
}
