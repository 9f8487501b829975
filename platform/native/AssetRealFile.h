// Real paths of the package file system that begin "assets://": they are
// served, read-only, by the asset FILE-wrapper layers (AssetFileLayers), so
// a package layer rooted in the application package finds its pack and
// loose files there. Reads copy the asset once into an anonymous in-memory
// file, whose descriptor the positioned-read code uses like any other.
#pragma once

#include <string_view>

class AssetRealFile
{
public:
    static bool IsAssetPath(std::string_view path);

    // A read-only descriptor of the real file at path ("assets://" paths
    // through the asset layers); -1 with errno set when it cannot be opened.
    static int OpenForReading(const char* path);

    // True, after one warning naming the entry, when path is an asset path,
    // which cannot be written.
    static bool RefuseWrite(std::string_view path, std::string_view entry);
};
