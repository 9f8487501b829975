// Layers, packs, lookups, whole-file reads and the cache layer of the package
// file system.
#include "platform/native/PackageFileSystem.h"

#include "platform/base/PathRule.h"
#include "platform/native/AssetRealFile.h"
#include "platform/native/LogicalPath.h"
#include "platform/native/NativeLog.h"
#include "platform/native/PackWriter.h"
#include "platform/native/ResLoadingStats.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace
{

// Reads the whole of file into a new malloc'd buffer; false when it cannot
// be read whole or is too long for a 32-bit length.
bool ReadWholeFile(const std::filesystem::path& file, void** data, std::int32_t* length)
{
    // The descriptor has one owner at a time: until fdopen succeeds it must be closed by hand, and
    // after that fclose closes it together with the stream.
    const int fd = AssetRealFile::OpenForReading(file.c_str());
    if (fd < 0)
        return false;
    std::FILE* stream = fdopen(fd, "rb");
    if (stream == nullptr)
    {
        close(fd);
        return false;
    }
    struct stat info = {};
    // Only a regular file has an st_size that tells how many bytes to expect. The limit is
    // 2147483647 bytes, the largest value *length can carry.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > static_cast<off_t>(std::numeric_limits<std::int32_t>::max()))
    {
        std::fclose(stream);
        return false;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    // An empty file gets a buffer of one byte, because malloc(0) may return null and that would
    // look like a failed allocation. It has to be malloc, since ReleaseFileBuffer calls free.
    void* buffer = std::malloc(size > 0 ? size : 1);
    // The size from fstat can be out of date by now. A file that shrank gives a short fread, and
    // one that grew still has a byte for fgetc; both count as failures, so a caller never gets
    // part of a file.
    const bool complete =
        buffer != nullptr && std::fread(buffer, 1, size, stream) == size && std::fgetc(stream) == EOF;
    std::fclose(stream);
    if (!complete)
    {
        std::free(buffer);
        return false;
    }
    *data = buffer;
    *length = static_cast<std::int32_t>(size);
    return true;
}

// The unified form of a logical path, or nothing after one warning.
std::optional<std::string> UnifyOrWarn(std::string_view path)
{
    std::optional<std::string> unified = LogicalPath::Unify(path);
    if (!unified)
        NativeLogWarning("refused logical path " + LogicalPath::Quoted(path));
    return unified;
}

void WarnLayer(const char* what, int index)
{
    NativeLogWarning(std::string(what) + ": no package layer " + std::to_string(index));
}

// A pack file path relative to a layer root: not empty, not absolute and
// without ".." components.
bool IsRelativeInside(std::string_view packFile)
{
    // A zero byte is refused because system calls would end the path there and open a different
    // name from the one checked.
    if (packFile.empty() || packFile.find('\0') != std::string_view::npos)
        return false;
    const std::filesystem::path path{std::string(packFile)};
    // Joining an absolute path to the layer root with operator/ would discard the root.
    if (path.is_absolute())
        return false;
    // Whole components are compared, so "a..b/x.pck" passes while "a/../x.pck" is refused, even
    // though it would stay inside the root.
    for (const std::filesystem::path& part : path)
    {
        if (part == "..")
            return false;
    }
    return true;
}

} // namespace

PackageFileSystem& PackageFileSystem::Instance()
{
    // Built on the first call; the language makes this initialization run once even when several
    // threads arrive together.
    static PackageFileSystem instance;
    return instance;
}

bool PackageFileSystem::InitPackageLayer(int index, std::string_view root, bool allowSeparateFiles)
{
    std::unique_lock guard(m_lock);
    // An index equal to the layer count is allowed and appends. With three layers, 0 to 2 replace
    // a layer, 3 adds one and 4 is refused, so the list never has gaps.
    if (index < 0 || static_cast<std::size_t>(index) > m_layers.size() || root.empty())
    {
        // The lock is given up before the warning, here and in the methods below, so that logging
        // does not hold up other threads' lookups.
        guard.unlock();
        NativeLogWarning("refused package layer " + std::to_string(index) + " with root " +
                         LogicalPath::Quoted(root));
        return false;
    }
    PackageLayer layer(std::filesystem::path(std::string(root)), allowSeparateFiles);
    if (static_cast<std::size_t>(index) == m_layers.size())
        m_layers.push_back(std::move(layer));
    else
        m_layers[index] = std::move(layer);
    return true;
}

bool PackageFileSystem::InsertPackageLayer(int index, std::string_view root, bool allowSeparateFiles)
{
    std::unique_lock guard(m_lock);
    if (index < 0 || static_cast<std::size_t>(index) > m_layers.size() || root.empty())
    {
        guard.unlock();
        NativeLogWarning("refused inserting package layer " + std::to_string(index) + " with root " +
                         LogicalPath::Quoted(root));
        return false;
    }
    // The layers from index on move up by one, so numbers the host kept for them are out of date
    // afterwards. An index equal to the count appends.
    m_layers.insert(m_layers.begin() + index,
                    PackageLayer(std::filesystem::path(std::string(root)), allowSeparateFiles));
    return true;
}

bool PackageFileSystem::SetReadOnly(int index, bool readOnly)
{
    std::unique_lock guard(m_lock);
    if (!ValidLayer(index))
    {
        guard.unlock();
        WarnLayer("exp_af_SetReadOnly", index);
        return false;
    }
    m_layers[index].SetReadOnly(readOnly);
    return true;
}

bool PackageFileSystem::SetKeepFullPath(int index, bool keep)
{
    std::unique_lock guard(m_lock);
    if (!ValidLayer(index))
    {
        guard.unlock();
        WarnLayer("exp_af_SetKeepFullPath", index);
        return false;
    }
    m_layers[index].SetKeepFullPath(keep);
    return true;
}

int PackageFileSystem::LayerCount() const
{
    std::shared_lock guard(m_lock);
    return static_cast<int>(m_layers.size());
}

// Checks a request to open or create a pack and returns a copy of the layer's root, so that the
// slow file work can run without the lock. AddOpenedPack later compares this copy with the layer's
// current root. unifiedFolder is set only on success.
std::optional<std::filesystem::path> PackageFileSystem::PackFileOf(int index, std::string_view packFile,
                                                                   std::string_view folder,
                                                                   std::string& unifiedFolder,
                                                                   bool forCreate) const
{
    const char* what = forCreate ? "exp_af_CreateFilePackage" : "exp_af_OpenFilePackage";
    std::optional<std::string> unified = LogicalPath::Unify(folder);
    if (!unified || unified->empty() || !IsRelativeInside(packFile))
    {
        NativeLogWarning(std::string(what) + ": refused pack file " + LogicalPath::Quoted(packFile) +
                         " for folder " + LogicalPath::Quoted(folder));
        return std::nullopt;
    }
    std::shared_lock guard(m_lock);
    if (!ValidLayer(index))
    {
        guard.unlock();
        WarnLayer(what, index);
        return std::nullopt;
    }
    if (forCreate && AssetRealFile::IsAssetPath(m_layers[index].Root().native()))
    {
        // Copied while the lock is held, because the layer may change or go away as soon as it is
        // released.
        const std::string root = m_layers[index].Root().native();
        guard.unlock();
        AssetRealFile::RefuseWrite(root, what);
        return std::nullopt;
    }
    // Read-only layers refuse new packs, but opening an existing pack in one is allowed.
    if (forCreate && m_layers[index].ReadOnly())
    {
        guard.unlock();
        NativeLogWarning(std::string(what) + ": package layer " + std::to_string(index) + " is read-only");
        return std::nullopt;
    }
    unifiedFolder = std::move(*unified);
    return m_layers[index].Root();
}

bool PackageFileSystem::AddOpenedPack(int index, const std::filesystem::path& root, std::string folder,
                                      const std::filesystem::path& file)
{
    std::string error;
    // Opened without the lock, so other threads can keep looking up files meanwhile. An empty
    // error gives false without a warning.
    std::shared_ptr<PackFile> pack = PackFile::Open(file, error);
    if (!pack)
    {
        if (!error.empty())
            NativeLogWarning("cannot open pack file " + LogicalPath::Quoted(file.string()) + ": " + error);
        return false;
    }
    // The index alone does not identify the layer: after an insert at 0, index 1 names what used
    // to be layer 0. If the root differs from the one the path was built from, the pack is dropped
    // instead of being added to the wrong layer.
    std::unique_lock guard(m_lock);
    // The layer may have been redefined while the index was read.
    if (!ValidLayer(index) || m_layers[index].Root() != root)
        return false;
    m_layers[index].AddPack({std::move(folder), file, std::move(pack)});
    return true;
}

bool PackageFileSystem::OpenFilePackage(int index, std::string_view packFile, std::string_view folder)
{
    std::string unifiedFolder;
    const std::optional<std::filesystem::path> root =
        PackFileOf(index, packFile, folder, unifiedFolder, false);
    if (!root)
        return false;
    return AddOpenedPack(index, *root, std::move(unifiedFolder), *root / std::string(packFile));
}

bool PackageFileSystem::CreateFilePackage(int index, std::string_view packFile, std::string_view folder)
{
    std::string unifiedFolder;
    const std::optional<std::filesystem::path> root =
        PackFileOf(index, packFile, folder, unifiedFolder, true);
    if (!root)
        return false;
    const std::filesystem::path file = *root / std::string(packFile);
    PackWriter writer;
    std::string error;
    // Finish without any Add gives a valid pack with no entries. A file already at this name is
    // replaced by the writer's rename and not written into.
    if (!writer.Open(file, error) || !writer.Finish(error))
    {
        NativeLogWarning("exp_af_CreateFilePackage: " + error);
        return false;
    }
    return AddOpenedPack(index, *root, std::move(unifiedFolder), file);
}

bool PackageFileSystem::FlushAllPackagesOfLayer(int index)
{
    std::vector<std::shared_ptr<PackFile>> packs;
    {
        std::shared_lock guard(m_lock);
        if (!ValidLayer(index))
        {
            guard.unlock();
            WarnLayer("exp_af_FlushAllPackagesOfLayer", index);
            return false;
        }
        // The shared pointers are copied so that the flushes can run after the lock is released;
        // they keep the packs alive even if the layer is cleared meanwhile.
        for (const PackageLayer::OpenedPack& opened : m_layers[index].Packs())
            packs.push_back(opened.pack);
    }
    bool flushed = true;
    for (const std::shared_ptr<PackFile>& pack : packs)
    {
        std::string error;
        if (!pack->Flush(error))
        {
            NativeLogWarning("exp_af_FlushAllPackagesOfLayer: " + error);
            // One failure makes the result false, but the loop goes on so that the remaining packs
            // are still flushed.
            flushed = false;
        }
    }
    return flushed;
}

void PackageFileSystem::CloseAllFilePackages()
{
    std::vector<std::shared_ptr<PackFile>> packs;
    {
        // Packs are taken out of all layers under one exclusive lock, so no lookup sees some of
        // them closed and others open. The flushes follow without the lock, and a read that
        // already holds a pack can finish with it.
        std::unique_lock guard(m_lock);
        for (PackageLayer& layer : m_layers)
        {
            for (const PackageLayer::OpenedPack& opened : layer.Packs())
                packs.push_back(opened.pack);
            layer.ClearPacks();
        }
    }
    for (const std::shared_ptr<PackFile>& pack : packs)
    {
        std::string error;
        if (!pack->Flush(error))
            NativeLogWarning("exp_af_CloseAllFilePackages: " + error);
    }
}

void PackageFileSystem::RemoveAllPackageLayers()
{
    std::unique_lock guard(m_lock);
    // A read that has already located its pack holds its own reference and is not cut off by this.
    m_layers.clear();
}

bool PackageFileSystem::SetFilePackageDiffName(std::string_view name)
{
    // The explicit length 4 makes the zero byte part of the searched set; without it the literal
    // would end there. '@' is refused because Locate uses it to join path and variant, and
    // separators because the variant must stay within one name.
    const bool refused = name.find_first_of(std::string_view("/\\@\0", 4)) != std::string_view::npos ||
                         name == "." || name == ".." || !LogicalPath::Unify(name);
    if (refused)
    {
        NativeLogWarning("refused package variant " + LogicalPath::Quoted(name));
        return false;
    }
    // Lower-cased before the lock is taken, so the exclusive section is a single move.
    std::string variant = PathRule::BetterToLower(std::string(name));
    std::unique_lock guard(m_lock);
    m_variant = std::move(variant);
    return true;
}

bool PackageFileSystem::SetAlgorithmID(std::int32_t id)
{
    // Nothing is stored: the call only confirms that the host expects the one algorithm the packs
    // use.
    if (id == static_cast<std::int32_t>(PackFormat::AlgorithmId))
        return true;
    NativeLogWarning("refused package algorithm " + std::to_string(id));
    return false;
}

// Searches the layers from index 0 up and returns the first match. The caller must hold m_lock,
// since m_layers and m_variant are read here. Within a layer the variant key comes before the
// plain one, and for each key the packs come before loose files. With separateOnly the packs are
// skipped.
std::optional<PackageFileSystem::FileLocation> PackageFileSystem::Locate(const std::string& unified,
                                                                         bool separateOnly) const
{
    if (unified.empty())
        return std::nullopt;
    // For variant "hd", "ui/a.png" is looked up as "ui/a.png@hd" first. The layer still outranks
    // the variant: a plain "ui/a.png" in layer 0 wins over "ui/a.png@hd" in layer 1. Without a
    // variant this key is empty and the loop skips it.
    const std::string variantKey = m_variant.empty() ? std::string() : unified + "@" + m_variant;
    for (std::size_t index = 0; index < m_layers.size(); ++index)
    {
        const PackageLayer& layer = m_layers[index];
        for (const std::string_view key : {std::string_view(variantKey), std::string_view(unified)})
        {
            if (key.empty())
                continue;
            if (!separateOnly)
            {
                // The pack's shared pointer travels in the result, so it stays usable after the
                // caller releases the lock.
                if (auto packed = layer.FindPacked(key))
                    return FileLocation{
                        static_cast<int>(index), std::move(packed->first), std::move(packed->second), {}};
            }
            if (std::optional<std::filesystem::path> file = layer.FindSeparateFile(key))
                return FileLocation{static_cast<int>(index), nullptr, {}, std::move(*file)};
        }
    }
    return std::nullopt;
}

bool PackageFileSystem::IsFileExist(std::string_view path) const
{
    const std::optional<std::string> unified = UnifyOrWarn(path);
    if (!unified)
        return false;
    std::shared_lock guard(m_lock);
    return Locate(*unified, false).has_value();
}

std::optional<PackageFileSystem::RealFileInfo>
PackageFileSystem::GetFileInfoInRealPckFile(std::string_view path) const
{
    const std::optional<std::string> unified = UnifyOrWarn(path);
    if (!unified)
        return std::nullopt;
    // Counted before the lookup, so queries that find nothing are included and refused paths are
    // not.
    ResLoadingStats::Instance().CountLocationQuery();
    std::shared_lock guard(m_lock);
    const std::optional<FileLocation> location = Locate(*unified, false);
    if (!location)
        return std::nullopt;
    RealFileInfo info;
    if (location->pack)
    {
        // offset and length describe the bytes as they lie in the pack file. For a compressed
        // entry the length is therefore the stored size, not the size after inflating.
        info.realPath = location->pack->RealPath();
        info.offset = static_cast<std::int64_t>(location->entry.offset);
        info.length = static_cast<std::int64_t>(location->entry.storedSize);
        info.compressed = location->entry.compressed;
    }
    else
        info.realPath = location->separateFile.string();
    return info;
}

bool PackageFileSystem::ReadFile(std::string_view path, bool separateOnly, void** data,
                                 std::int32_t* length) const
{
    *data = nullptr;
    *length = 0;
    const std::optional<std::string> unified = UnifyOrWarn(path);
    if (!unified)
        return false;
    std::optional<FileLocation> location;
    {
        std::shared_lock guard(m_lock);
        // The lock covers only the lookup. Reading and inflating happen after it is released, so a
        // long read does not block a thread that changes the layers.
        location = Locate(*unified, separateOnly);
    }
    if (!location)
        return false;
    if (location->pack)
    {
        std::string error;
        if (!location->pack->ReadAll(location->entry, data, length, error))
        {
            NativeLogWarning("cannot read " + LogicalPath::Quoted(location->entry.path) + " of pack file " +
                             LogicalPath::Quoted(location->pack->RealPath()) + ": " + error);
            return false;
        }
    }
    else if (!ReadWholeFile(location->separateFile, data, length))
    {
        NativeLogWarning("cannot read the whole file " +
                         LogicalPath::Quoted(location->separateFile.string()));
        return false;
    }
    // Counts successful reads only, with the size handed to the caller, which for a compressed
    // entry is the inflated one.
    ResLoadingStats::Instance().CountWholeFileRead(static_cast<std::uint64_t>(*length));
    return true;
}

bool PackageFileSystem::ReadFileAllBytes(std::string_view path, void** data, std::int32_t* length) const
{
    return ReadFile(path, false, data, length);
}

bool PackageFileSystem::ReadSepFileAllBytes(std::string_view path, void** data, std::int32_t* length) const
{
    return ReadFile(path, true, data, length);
}

void PackageFileSystem::ReleaseFileBuffer(void* data)
{
    // Matches the malloc in ReadWholeFile.
    std::free(data);
}

// Copies a compressed entry, inflated, into a pack of an earlier layer, where later lookups find
// it first. Checks and lookup share one lock, so they see the same set of layers; the inflating
// and writing run without it.
bool PackageFileSystem::UncompressFileToCacheLayer(std::string_view path, int cacheLayer)
{
    const std::optional<std::string> unified = UnifyOrWarn(path);
    if (!unified)
        return false;
    std::optional<FileLocation> location;
    std::shared_ptr<PackFile> target;
    {
        std::shared_lock guard(m_lock);
        if (!ValidLayer(cacheLayer))
        {
            guard.unlock();
            WarnLayer("exp_af_UncompressFileToCacheLayer", cacheLayer);
            return false;
        }
        if (m_layers[cacheLayer].ReadOnly())
        {
            guard.unlock();
            NativeLogWarning("exp_af_UncompressFileToCacheLayer: package layer " +
                             std::to_string(cacheLayer) + " is read-only");
            return false;
        }
        location = Locate(*unified, false);
        // No warning here: a path that is unknown, a loose file or an entry stored raw has nothing
        // to inflate.
        if (!location || !location->pack || !location->entry.compressed)
            return false;
        // Lower indexes are searched first, so a copy helps only in a layer before the one that
        // holds the entry. For an entry in layer 2 the cache layer may be 0 or 1; in 2 or 3 the
        // compressed entry could still be found first.
        if (location->layer <= cacheLayer)
        {
            guard.unlock();
            NativeLogWarning("exp_af_UncompressFileToCacheLayer: package layer " +
                             std::to_string(cacheLayer) + " is not searched before layer " +
                             std::to_string(location->layer) + " that holds " +
                             LogicalPath::Quoted(*unified));
            return false;
        }
        // Uses the path of the entry found and not the requested one, because with a variant set
        // the two can differ.
        target = m_layers[cacheLayer].FirstPackServing(location->entry.path);
        if (!target)
            return false;
    }
    void* data = nullptr;
    std::int32_t length = 0;
    std::string error;
    bool copied = location->pack->ReadAll(location->entry, &data, &length, error);
    if (copied)
    {
        // The entry goes in under its own path, so the same lookup key matches the copy.
        copied = target->AddStored(
            location->entry.path,
            std::span(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(length)), error);
        // The buffer is released whether or not AddStored succeeded; `error` then holds the reason
        // from whichever of the two steps failed.
        ReleaseFileBuffer(data);
    }
    if (!copied)
    {
        NativeLogWarning("exp_af_UncompressFileToCacheLayer: " + LogicalPath::Quoted(*unified) + ": " +
                         error);
        return false;
    }
    ResLoadingStats::Instance().CountCacheCopy();
    return true;
}
