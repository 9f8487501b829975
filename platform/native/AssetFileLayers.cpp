// The asset FILE-wrapper layers: zip archives read through libarchive and
// plain folders, searched in increasing layer number.
#include "platform/native/AssetFileLayers.h"

#include "platform/native/LogicalPath.h"
#include "platform/native/NativeLog.h"
#include "platform/native/ZipReader.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>

// One mounted layer: whether it holds a unified path, and its bytes.
class AssetFileLayers::Layer
{
public:
    virtual ~Layer() = default;
    // Callers ask Has before Read on the same layer object, because ZipLayer::Read throws for a
    // path it does not hold.
    virtual bool Has(const std::string& unified) const = 0;
    // Nothing, after one warning, when the file cannot be read whole.
    virtual std::optional<std::vector<std::uint8_t>> Read(const std::string& unified) const = 0;
};

namespace
{
// 2147483647 bytes. Zip entries above it are left out at mount; a folder's files are only measured
// when they are read.
constexpr std::int64_t MaxFileSize = std::numeric_limits<std::int32_t>::max();

using ZipReader::ArchiveHandle;
using ZipReader::NextHeader;
using ZipReader::OpenZip;

// A zip archive: its directory is read once at mount; each read opens the
// archive anew, so reads on different threads share nothing.
class ZipLayer final : public AssetFileLayers::Layer
{
public:
    struct Entry
    {
        // Counts every header, folders and skipped entries included, because ReadEntry finds the
        // entry again by stepping over that many headers.
        std::size_t ordinal = 0; // position among the archive's headers
        std::int64_t size = 0;
    };

    ZipLayer(std::string file, std::map<std::string, Entry> entries)
        : m_file(std::move(file)), m_entries(std::move(entries))
    {
    }

    bool Has(const std::string& unified) const override { return m_entries.count(unified) != 0; }

    std::optional<std::vector<std::uint8_t>> Read(const std::string& unified) const override
    {
        // at throws std::out_of_range for an unknown path. The map does not change after
        // construction, so an earlier Has on this layer stays true.
        const Entry& entry = m_entries.at(unified);
        std::string error;
        std::optional<std::vector<std::uint8_t>> bytes;
        if (ArchiveHandle handle = OpenZip(m_file))
            bytes = ReadEntry(handle.get(), entry, error);
        else
            error = "cannot open the archive";
        if (!bytes)
            NativeLogWarning("cannot read " + LogicalPath::Quoted(unified) + " of archive " +
                             LogicalPath::Quoted(m_file) + ": " + error);
        return bytes;
    }

private:
    // The entry's bytes; grown as they arrive, never past the size the
    // directory gave, so a lying header cannot make us allocate ahead.
    static std::optional<std::vector<std::uint8_t>> ReadEntry(archive* handle, const Entry& entry,
                                                              std::string& error)
    {
        archive_entry* header = nullptr;
        // Ordinal 2 takes three NextHeader calls, for headers 0, 1 and 2, which leaves the handle
        // at the data of the third entry. The cost of a read therefore grows with the entry's
        // position.
        for (std::size_t i = 0; i <= entry.ordinal; ++i)
            if (!NextHeader(handle, header, error))
            {
                // No header and no error text means that the archive ended before the recorded
                // position, so the file now has fewer entries than at mount.
                if (error.empty())
                    error = "the archive changed since it was mounted";
                return std::nullopt;
            }
        std::vector<std::uint8_t> bytes;
        std::uint8_t chunk[64 * 1024];
        for (;;)
        {
            const la_ssize_t got = archive_read_data(handle, chunk, sizeof chunk);
            if (got < 0)
            {
                const char* text = archive_error_string(handle);
                error = text != nullptr ? text : "damaged entry";
                return std::nullopt;
            }
            if (got == 0)
                break;
            // Tested before the insert, so bytes never outgrows the recorded size. With a size of
            // 100000 and a first chunk of 65536, the rest may bring 34464 bytes; one more and the
            // read is refused.
            if (static_cast<std::int64_t>(bytes.size()) + got > entry.size)
            {
                error = "the entry is longer than its directory record";
                return std::nullopt;
            }
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        // Data that ends early is a failure too, so a caller gets the entire entry or nothing,
        // never a truncated file.
        if (static_cast<std::int64_t>(bytes.size()) != entry.size)
        {
            error = "the entry is shorter than its directory record";
            return std::nullopt;
        }
        return bytes;
    }

    std::string m_file;
    std::map<std::string, Entry> m_entries;
};

// A folder: files are found under the root by their unified path.
class FolderLayer final : public AssetFileLayers::Layer
{
public:
    explicit FolderLayer(std::filesystem::path root) : m_root(std::move(root)) {}

    bool Has(const std::string& unified) const override
    {
        std::error_code ec;
        // With the error_code overload a missing or inaccessible file gives false instead of
        // throwing, and the search goes on to the next layer.
        return std::filesystem::is_regular_file(m_root / unified, ec);
    }

    std::optional<std::vector<std::uint8_t>> Read(const std::string& unified) const override
    {
        // The unified path has to be relative: operator/ drops the root when its right side is
        // absolute.
        const std::filesystem::path file = m_root / unified;
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(file, ec);
        std::ifstream stream(file, std::ios::binary);
        // The size is checked before the vector is allocated. On an error file_size returns the
        // largest uintmax_t, which must not reach the allocation.
        if (!ec && size <= static_cast<std::uintmax_t>(MaxFileSize) && stream)
        {
            std::vector<std::uint8_t> bytes(size);
            stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
            // The file may change between file_size and the read. A short gcount shows that it
            // shrank, and a byte after the expected end shows that it grew; either way nothing is
            // returned. An empty file passes both tests and gives an empty vector.
            if (stream.gcount() == static_cast<std::streamsize>(size) && stream.peek() == EOF)
                return bytes;
        }
        NativeLogWarning("cannot read the whole file " + LogicalPath::Quoted(file.string()));
        return std::nullopt;
    }

private:
    std::filesystem::path m_root;
};
} // namespace

AssetFileLayers& AssetFileLayers::Instance()
{
    // Built on the first call; the language makes this initialisation safe when several threads
    // arrive at once.
    static AssetFileLayers instance;
    return instance;
}

bool AssetFileLayers::SetupPackageLayer(std::string_view archivePath, int layer)
{
    const std::string file(archivePath);
    if (layer < 0)
    {
        NativeLogWarning("refused asset layer number " + std::to_string(layer));
        return false;
    }
    ArchiveHandle handle = OpenZip(file);
    if (!handle)
    {
        NativeLogWarning("cannot open archive " + LogicalPath::Quoted(file));
        return false;
    }
    std::map<std::string, ZipLayer::Entry> entries;
    std::size_t skipped = 0;
    std::string error;
    archive_entry* header = nullptr;
    // The ordinal advances on the continue paths as well, as ReadEntry needs: if header 0 is a
    // folder and header 1 a file, the file is stored with ordinal 1. No lock is held during this
    // scan, so lookups in other layers go on meanwhile.
    for (std::size_t ordinal = 0; NextHeader(handle.get(), header, error); ++ordinal)
    {
        if (archive_entry_filetype(header) != AE_IFREG)
            continue;
        const char* name = archive_entry_pathname_utf8(header);
        if (name == nullptr)
            name = archive_entry_pathname(header);
        const std::optional<std::string> unified =
            name != nullptr ? LogicalPath::Unify(name) : std::optional<std::string>();
        const std::int64_t size = archive_entry_size(header);
        // ReadEntry compares the data with the recorded size, so an entry without a usable size
        // cannot be served. An empty unified name would stand for the root itself.
        if (!unified || unified->empty() || !archive_entry_size_is_set(header) || size < 0 ||
            size > MaxFileSize)
        {
            ++skipped;
            continue;
        }
        entries.emplace(*unified, ZipLayer::Entry{ordinal, size}); // the first of a name wins
    }
    // The loop ends in the same way at the end of the archive and on a damaged header; only the
    // error text tells them apart. Returning here leaves a layer already mounted under this number
    // in place.
    if (!error.empty())
    {
        NativeLogWarning("refused archive " + LogicalPath::Quoted(file) + ": " + error);
        return false;
    }
    if (skipped != 0)
        NativeLogWarning("archive " + LogicalPath::Quoted(file) + ": skipped " + std::to_string(skipped) +
                         " entries whose names leave the root or whose sizes are unknown or too large");
    return Mount(layer, std::make_shared<ZipLayer>(file, std::move(entries)));
}

bool AssetFileLayers::SetupFolderLayer(std::string_view folder, int layer)
{
    std::error_code ec;
    const std::filesystem::path root(folder);
    // The error_code overload makes a missing folder a plain refusal instead of an exception. Only
    // the folder's existence is checked here; unlike an archive's directory, its contents are
    // looked up at each call, so files added later are found.
    if (layer < 0 || folder.empty() || !std::filesystem::is_directory(root, ec))
    {
        NativeLogWarning("refused asset folder layer " + std::to_string(layer) + " over " +
                         LogicalPath::Quoted(folder));
        return false;
    }
    return Mount(layer, std::make_shared<FolderLayer>(root));
}

bool AssetFileLayers::RemoveLayer(int layer)
{
    // Erasing drops only the map's reference. A thread that took a Snapshot before this keeps the
    // layer alive and can finish its read.
    std::unique_lock guard(m_lock);
    return m_layers.erase(layer) != 0;
}

bool AssetFileLayers::IsFileExist(std::string_view path) const
{
    const std::optional<std::string> unified = AssetPath(path);
    if (!unified)
        return false;
    // Has may touch the disk, so it runs on a copied list, outside the lock.
    for (const std::shared_ptr<const Layer>& layer : Snapshot())
        if (layer->Has(*unified))
            return true;
    return false;
}

std::optional<std::vector<std::uint8_t>> AssetFileLayers::ReadFileAllBytes(std::string_view path) const
{
    const std::optional<std::string> unified = AssetPath(path);
    if (!unified)
        return std::nullopt;
    // The first layer that holds the path decides, even when its Read fails: if layers 0 and 1
    // both hold a file and layer 0 cannot read it, the result is nothing, not the copy of layer 1.
    for (const std::shared_ptr<const Layer>& layer : Snapshot())
        if (layer->Has(*unified))
            return layer->Read(*unified);
    return std::nullopt;
}

std::optional<std::string> AssetFileLayers::AssetPath(std::string_view path)
{
    const std::string_view inside = path.starts_with(Scheme) ? path.substr(Scheme.size()) : path;
    std::optional<std::string> unified = LogicalPath::Unify(inside);
    // A refused path is logged, while an empty one, which names the root and no file, gives
    // nothing silently.
    if (!unified)
        NativeLogWarning("refused asset path " + LogicalPath::Quoted(path));
    else if (unified->empty())
        return std::nullopt;
    return unified;
}

bool AssetFileLayers::Mount(int layer, std::shared_ptr<const Layer> mounted)
{
    std::unique_lock guard(m_lock);
    // Replaces a layer of the same number in one step under the exclusive lock, so a Snapshot sees
    // either the old layer or the new one.
    m_layers[layer] = std::move(mounted);
    return true;
}

std::vector<std::shared_ptr<const AssetFileLayers::Layer>> AssetFileLayers::Snapshot() const
{
    // Shared, so lookups do not block each other. The map is ordered by number: layers mounted as
    // 2, 0, 1 come out as 0, 1, 2, the search order.
    std::shared_lock guard(m_lock);
    std::vector<std::shared_ptr<const Layer>> layers;
    layers.reserve(m_layers.size());
    for (const auto& [number, layer] : m_layers)
        layers.push_back(layer);
    return layers;
}
