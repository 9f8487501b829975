// Sequential writing of a pack file through a temporary file.
#include "platform/native/PackWriter.h"

#include "platform/native/LogicalPath.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <zlib.h>

// Builds a pack in a ".part" file beside its final name and renames it once it is complete. Open
// reserves the header's 32 bytes, Add appends each entry's bytes at m_end, and Finish writes the
// index after the last entry, then the real header at offset 0. The calls must come in that order,
// since Add and Finish fail while no stream is open. A non-null m_stream means that an unfinished
// part file exists; Abandon, which the destructor runs, closes and deletes it.
PackWriter::~PackWriter()
{
    Abandon();
}

void PackWriter::Abandon()
{
    if (m_stream == nullptr)
        return;
    std::fclose(m_stream);
    m_stream = nullptr;
    // The overload with an error code does not throw when the removal fails; the destructor comes
    // through here.
    std::error_code ec;
    std::filesystem::remove(m_partFile, ec);
}

bool PackWriter::Open(const std::filesystem::path& file, std::string& error)
{
    // Must run before m_partFile changes, because Abandon deletes the file under the old name.
    Abandon();
    m_file = file;
    m_partFile = file;
    m_partFile += ".part";
    m_end = PackFormat::HeaderSize;
    m_entries.clear();
    m_paths.clear();
    m_stream = std::fopen(m_partFile.c_str(), "wb");
    if (m_stream == nullptr)
    {
        error = "cannot create " + m_partFile.string() + ": " + std::strerror(errno);
        return false;
    }
    // Room for the header, written last.
    return WriteAt(0, PackFormat::EncodeHeader(PackHeader{}), error);
}

bool PackWriter::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes, std::string& error)
{
    // The seek on each call lets the header at 0 be written after the index at m_end.
    if (fseeko(m_stream, static_cast<off_t>(offset), SEEK_SET) != 0 ||
        (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), m_stream) != bytes.size()))
    {
        error = "cannot write " + m_partFile.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool PackWriter::Add(std::string_view logicalPath, std::span<const std::uint8_t> bytes, bool compress,
                     std::string& error)
{
    if (m_stream == nullptr)
    {
        error = "no pack is open";
        return false;
    }
    const std::optional<std::string> path = LogicalPath::Unify(logicalPath);
    if (!path || path->empty() || path->size() > PackFormat::MaxPathBytes)
    {
        error = "refused entry path " + LogicalPath::Quoted(logicalPath);
        return false;
    }
    if (m_paths.contains(*path))
    {
        error = "entry " + LogicalPath::Quoted(*path) + " added twice";
        return false;
    }
    PackEntry entry;
    entry.path = *path;
    entry.offset = m_end;
    entry.originalSize = bytes.size();
    entry.compressed = compress;
    std::vector<std::uint8_t> deflated;
    std::span<const std::uint8_t> stored = bytes;
    if (compress)
    {
        if (bytes.size() > PackFormat::MaxCompressedOriginalSize)
        {
            error = "entry " + LogicalPath::Quoted(*path) + " is too large to compress";
            return false;
        }
        // compressBound gives the worst case as the buffer's capacity; compress2 then sets size to
        // the bytes used, and the second resize trims the rest.
        uLongf size = compressBound(static_cast<uLong>(bytes.size()));
        deflated.resize(size);
        if (compress2(deflated.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()),
                      Z_BEST_COMPRESSION) != Z_OK)
        {
            error = "cannot compress entry " + LogicalPath::Quoted(*path);
            return false;
        }
        deflated.resize(size);
        stored = deflated;
    }
    entry.storedSize = stored.size();
    if (!WriteAt(m_end, stored, error))
        return false;
    // Reached only after a full write: after a failed one m_end stays put, so the next entry
    // overwrites the partial bytes.
    m_end += stored.size();
    m_paths.insert(entry.path);
    m_entries.push_back(std::move(entry));
    return true;
}

bool PackWriter::Finish(std::string& error)
{
    if (m_stream == nullptr)
    {
        error = "no pack is open";
        return false;
    }
    const std::vector<std::uint8_t> index = PackFormat::EncodeIndex(m_entries);
    PackHeader header;
    header.algorithmId = PackFormat::AlgorithmId;
    header.entryCount = static_cast<std::uint32_t>(m_entries.size());
    header.indexOffset = m_end;
    header.indexSize = index.size();
    if (!WriteAt(m_end, index, error) || !WriteAt(0, PackFormat::EncodeHeader(header), error))
    {
        Abandon();
        return false;
    }
    // fclose flushes buffered bytes, so its failure counts as a failed write; the stream is gone
    // either way.
    const bool closed = std::fclose(m_stream) == 0;
    m_stream = nullptr;
    std::error_code ec;
    if (closed)
        std::filesystem::rename(m_partFile, m_file, ec);
    if (!closed || ec)
    {
        // The message is built first because remove overwrites ec.
        error = "cannot finish " + m_file.string() + (ec ? ": " + ec.message() : std::string());
        std::filesystem::remove(m_partFile, ec);
        return false;
    }
    return true;
}
