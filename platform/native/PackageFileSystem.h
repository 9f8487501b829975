// The package file system of the native library: a list of package layers
// searched in increasing number, the first layer holding a logical path
// answering it. Within a layer a path is found in a pack opened for its
// folder, then as a loose file when the layer allows them; with a package
// variant set, the path's variant copy (the path followed by "@" and the
// variant) shadows it in each layer. The C entries exp_af_*
// (PackageFileExports.h) call the one process-wide instance; every
// operation may be called from any thread, reads of different files at once.
//
// Layer numbers are positions: inserting a layer at n moves the layers from
// n on up by one (see LayerNumberAfterInsert).
//
// Refused input (a refused logical path, an unknown layer, a bad pack) makes
// an operation return false and log one warning; a normal miss logs nothing.
#pragma once

#include "platform/native/PackageLayer.h"

#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

class PackageFileSystem
{
public:
    // Where a logical file's bytes lie: the real file, the offset of the
    // bytes in it, their length (-1: the whole real file, a loose file) and
    // whether they are a zlib stream.
    struct RealFileInfo
    {
        std::string realPath;
        std::int64_t offset = 0;
        std::int64_t length = -1;
        bool compressed = false;
    };

    static PackageFileSystem& Instance();

    // The number a layer recorded as `recorded` has after a layer was
    // inserted at `inserted`.
    static int LayerNumberAfterInsert(int recorded, int inserted)
    {
        return recorded >= inserted ? recorded + 1 : recorded;
    }

    // Defines layer index over root: replaces an existing layer (and its
    // packs) or, for the next free number, appends one. Refuses a negative
    // or skipped number and an empty root.
    bool InitPackageLayer(int index, std::string_view root, bool allowSeparateFiles);
    // Inserts a new layer at index (0 to the layer count), searched ahead of
    // the layer that had that number.
    bool InsertPackageLayer(int index, std::string_view root, bool allowSeparateFiles);
    bool SetReadOnly(int index, bool readOnly);
    bool SetKeepFullPath(int index, bool keep);
    int LayerCount() const;

    // Opens the pack at packFile (relative to the layer's root, without
    // "..") for the logical folder `folder`. False without a warning when
    // the pack file does not exist.
    bool OpenFilePackage(int index, std::string_view packFile, std::string_view folder);
    // Creates a new, empty pack there (replacing a file of that name; its
    // folder must exist) and opens it. Refused in a read-only layer.
    bool CreateFilePackage(int index, std::string_view packFile, std::string_view folder);
    // Writes out the copies added to the packs of a layer.
    bool FlushAllPackagesOfLayer(int index);
    // Flushes and closes every pack of every layer.
    void CloseAllFilePackages();
    // Forgets every layer (and its packs, unflushed).
    void RemoveAllPackageLayers();

    // The package variant: empty for none. Refuses a name holding "/", a
    // backslash, "@", a NUL or malformed UTF-8, and "." and "..". Stored
    // unified (lower case).
    bool SetFilePackageDiffName(std::string_view name);
    // Only PackFormat::AlgorithmId is accepted.
    static bool SetAlgorithmID(std::int32_t id);

    bool IsFileExist(std::string_view path) const;
    std::optional<RealFileInfo> GetFileInfoInRealPckFile(std::string_view path) const;

    // The whole file of a logical path in a new buffer of at least one byte
    // that the caller frees with ReleaseFileBuffer; compressed entries are
    // inflated. False, with data null and length 0, when no layer holds the
    // path; a refused path or a file that cannot be read whole also logs one
    // warning.
    bool ReadFileAllBytes(std::string_view path, void** data, std::int32_t* length) const;
    // The same, looking at loose files only.
    bool ReadSepFileAllBytes(std::string_view path, void** data, std::int32_t* length) const;
    static void ReleaseFileBuffer(void* data);

    // Inflates the compressed entry that answers path and adds it as a stored
    // entry to the pack of layer cacheLayer that serves the path's folder, so
    // that a later query finds it there. False when the answer is not a
    // compressed entry or the cache layer has no pack for the folder;
    // refused (with a warning) when the cache layer is read-only or is not
    // searched before the layer that holds the entry.
    bool UncompressFileToCacheLayer(std::string_view path, int cacheLayer);

private:
    struct FileLocation
    {
        int layer = 0;
        std::shared_ptr<PackFile> pack; // null for a loose file
        PackEntry entry;
        std::filesystem::path separateFile;
    };

    PackageFileSystem() = default;

    // The first answer for a unified path; the lock must be held.
    std::optional<FileLocation> Locate(const std::string& unified, bool separateOnly) const;
    bool ReadFile(std::string_view path, bool separateOnly, void** data, std::int32_t* length) const;
    // Checks the arguments of a pack open or create; the root of the layer.
    std::optional<std::filesystem::path> PackFileOf(int index, std::string_view packFile,
                                                    std::string_view folder, std::string& unifiedFolder,
                                                    bool forCreate) const;
    bool AddOpenedPack(int index, const std::filesystem::path& root, std::string folder,
                       const std::filesystem::path& file);
    bool ValidLayer(int index) const
    {
        return index >= 0 && static_cast<std::size_t>(index) < m_layers.size();
    }

    mutable std::shared_mutex m_lock;
    std::vector<PackageLayer> m_layers;
    std::string m_variant;
};
