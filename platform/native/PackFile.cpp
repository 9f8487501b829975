// Opening, reading and extending pack files with positioned reads and writes.
#include "platform/native/PackFile.h"

#include "platform/native/AssetRealFile.h"
#include "platform/native/FdIo.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace
{

// Reads exactly bytes.size() bytes at offset; false at a short read.
bool ReadExactly(int fd, std::uint64_t offset, std::span<std::uint8_t> bytes)
{
    return PreadAll(fd, offset, bytes) == bytes.size();
}

// Reads errno, so call it straight after the failed call, before another one can overwrite the
// value.
std::string SystemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

} // namespace

std::shared_ptr<PackFile> PackFile::Open(const std::filesystem::path& file, std::string& error)
{
    error.clear();
    const int fd = AssetRealFile::OpenForReading(file.c_str());
    if (fd < 0)
    {
        // ENOTDIR counts as missing too: a parent in the path is then a plain file, so no pack can
        // exist there.
        if (errno != ENOENT && errno != ENOTDIR)
            error = SystemError("cannot open");
        return nullptr;
    }
    // The pack owns the descriptor from here on, so each early return below closes it through the
    // destructor. The end is 0 until the whole file has passed its checks.
    std::shared_ptr<PackFile> pack(new PackFile(fd, file.string(), 0));
    struct stat info = {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        error = "not a regular file";
        return nullptr;
    }
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);
    std::vector<std::uint8_t> headerBytes(PackFormat::HeaderSize);
    if (fileSize < PackFormat::HeaderSize || !ReadExactly(fd, 0, headerBytes))
    {
        error = "shorter than a pack header";
        return nullptr;
    }
    const std::optional<PackHeader> header = PackFormat::ParseHeader(headerBytes, fileSize, error);
    if (!header)
        return nullptr;
    if (header->algorithmId != PackFormat::AlgorithmId)
    {
        error = "made for package algorithm " + std::to_string(header->algorithmId);
        return nullptr;
    }
    // ParseHeader has already kept indexSize within the file, so a damaged header cannot ask for a
    // buffer larger than the file itself.
    std::vector<std::uint8_t> index(header->indexSize);
    if (!ReadExactly(fd, header->indexOffset, index))
    {
        error = "cannot read the index";
        return nullptr;
    }
    std::optional<std::vector<PackEntry>> entries = PackFormat::ParseIndex(index, *header, error);
    if (!entries)
        return nullptr;
    pack->m_entries.reserve(entries->size());
    for (PackEntry& entry : *entries)
    {
        // Copies the path before the entry is moved; the moved entry could no longer supply its
        // key.
        std::string key = entry.path;
        pack->m_entries.emplace(std::move(key), std::move(entry));
    }
    // Additions start at the end of the file, behind the index that the header on disk still
    // points to, so they do not overwrite it.
    pack->m_end = fileSize;
    return pack;
}

PackFile::PackFile(int fd, std::string realPath, std::uint64_t end)
    : m_fd(fd), m_realPath(std::move(realPath)), m_end(end)
{
}

PackFile::~PackFile()
{
    close(m_fd);
    if (m_writeFd >= 0)
        close(m_writeFd);
}

std::optional<PackEntry> PackFile::Find(std::string_view unifiedPath) const
{
    // Shared with other readers. The entry is returned as a copy, so it stays usable after the
    // lock is released and a later AddStored cannot change it.
    std::shared_lock guard(m_lock);
    const auto it = m_entries.find(unifiedPath);
    if (it == m_entries.end())
        return std::nullopt;
    return it->second;
}

std::vector<PackEntry> PackFile::Entries() const
{
    std::vector<PackEntry> entries;
    {
        std::shared_lock guard(m_lock);
        entries.reserve(m_entries.size());
        for (const auto& [path, entry] : m_entries)
            entries.push_back(entry);
    }
    // The map has no fixed order. Sorting gives Flush the same index for the same entries, and it
    // runs on the copy after the lock is released.
    std::sort(entries.begin(), entries.end(),
              [](const PackEntry& a, const PackEntry& b) { return a.path < b.path; });
    return entries;
}

// Takes no lock: AddStored appends and leaves the bytes of a replaced entry where they are, so an
// entry found earlier can still be read. The outputs are set only on success, and the caller then
// frees the buffer.
bool PackFile::ReadAll(const PackEntry& entry, void** data, std::int32_t* length, std::string& error) const
{
    // The length goes out as a 32-bit signed number, so 2147483647 bytes is the largest entry
    // accepted.
    if (entry.originalSize > static_cast<std::uint64_t>(INT32_MAX) ||
        (entry.compressed && entry.storedSize > std::numeric_limits<uLong>::max()))
    {
        error = "too large to read whole";
        return false;
    }
    std::vector<std::uint8_t> deflated;
    if (entry.compressed)
    {
        deflated.resize(entry.storedSize);
        if (!ReadExactly(m_fd, entry.offset, deflated))
        {
            error = "cannot read the compressed bytes";
            return false;
        }
    }
    // At least one byte, because malloc(0) may return null, which would be taken for a lack of
    // memory with an empty entry.
    auto* buffer = static_cast<std::uint8_t*>(std::malloc(std::max<std::uint64_t>(entry.originalSize, 1)));
    if (buffer == nullptr)
    {
        error = "out of memory";
        return false;
    }
    bool complete = false;
    if (entry.compressed)
    {
        uLongf size = static_cast<uLongf>(entry.originalSize);
        // Both tests are needed: uncompress also succeeds when the data is shorter than the
        // buffer. If 100 bytes are recorded and 80 come out, it returns Z_OK with size 80, and the
        // entry is refused.
        complete = uncompress(buffer, &size, deflated.data(), static_cast<uLong>(deflated.size())) == Z_OK &&
                   size == entry.originalSize;
        if (!complete)
            error = "compressed bytes do not inflate to the recorded size";
    }
    else
    {
        complete = ReadExactly(m_fd, entry.offset, std::span(buffer, entry.originalSize));
        if (!complete)
            error = "cannot read the stored bytes";
    }
    if (!complete)
    {
        std::free(buffer);
        return false;
    }
    *data = buffer;
    *length = static_cast<std::int32_t>(entry.originalSize);
    return true;
}

bool PackFile::WriteAll(std::uint64_t offset, std::span<const std::uint8_t> bytes, std::string& error)
{
    if (PwriteAll(m_writeFd, offset, bytes) == bytes.size())
        return true;
    error = SystemError("cannot write " + m_realPath);
    return false;
}

bool PackFile::AddStored(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error)
{
    // Held to the end, so no other AddStored or Flush can move m_end between reading it and
    // updating it. m_lock is taken inside it and only briefly; keep that order.
    std::lock_guard writing(m_writeLock);
    if (AssetRealFile::IsAssetPath(m_realPath))
    {
        error = "the asset pack " + m_realPath + " is read-only";
        return false;
    }
    // The write descriptor is opened at the first addition and kept until the destructor, so a
    // pack that is only read is never opened for writing.
    if (m_writeFd < 0)
    {
        m_writeFd = open(m_realPath.c_str(), O_WRONLY | O_CLOEXEC);
        if (m_writeFd < 0)
        {
            error = SystemError("cannot open " + m_realPath + " for writing");
            return false;
        }
    }
    std::uint64_t offset = 0;
    {
        std::shared_lock guard(m_lock);
        offset = m_end;
    }
    // Runs without m_lock, so readers do not wait for the disk. After a failure the entries and
    // m_end are unchanged, and the next addition writes over the same range.
    if (!WriteAll(offset, bytes, error))
        return false;
    PackEntry entry;
    entry.path = path;
    entry.offset = offset;
    entry.storedSize = bytes.size();
    // Equal to storedSize, as ParseIndex demands of an entry that is not compressed.
    entry.originalSize = bytes.size();
    std::unique_lock guard(m_lock);
    m_entries.insert_or_assign(path, std::move(entry));
    // With m_end at 1000, adding 200 bytes puts the entry at 1000 and moves m_end to 1200.
    m_end = offset + bytes.size();
    m_changed = true;
    return true;
}

bool PackFile::Flush(std::string& error)
{
    std::lock_guard writing(m_writeLock);
    if (!m_changed)
        return true;
    // Entries takes m_lock itself, so it must be called before this method locks it. m_writeLock
    // keeps the list and m_end in step meanwhile.
    const std::vector<PackEntry> entries = Entries();
    std::uint64_t indexOffset = 0;
    {
        std::shared_lock guard(m_lock);
        indexOffset = m_end;
    }
    const std::vector<std::uint8_t> index = PackFormat::EncodeIndex(entries);
    PackHeader header;
    header.algorithmId = PackFormat::AlgorithmId;
    header.entryCount = static_cast<std::uint32_t>(entries.size());
    header.indexOffset = indexOffset;
    header.indexSize = index.size();
    // The old header keeps pointing at the old index until the new index is
    // on disk.
    if (!WriteAll(indexOffset, index, error))
        return false;
    // Forces the added data and the new index to disk before the header may name them. A failure
    // returns with m_changed still set, so a later Flush tries again.
    if (fdatasync(m_writeFd) != 0)
    {
        error = SystemError("cannot sync " + m_realPath);
        return false;
    }
    if (!WriteAll(0, PackFormat::EncodeHeader(header), error))
        return false;
    std::unique_lock guard(m_lock);
    // Moves past the index just written, so that the next addition does not overwrite it. An index
    // of 90 bytes written at 1200 leaves m_end at 1290.
    m_end = indexOffset + index.size();
    m_changed = false;
    return true;
}
