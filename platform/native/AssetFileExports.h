// The C entries of the asset FILE-wrapper layers (see AssetFileLayers.h):
// mount an archive or a folder as layer n, and remove layer n. Paths are
// zero-terminated UTF-8, results 32-bit booleans (non-zero true). No entry
// throws.
#pragma once

#include <cstdint>

extern "C"
{
    std::int32_t setupAssetFILEWrapperPackageLayer(const char* archive, std::int32_t layer);
    std::int32_t setupAssetFILEWrapperFolderLayer(const char* folder, std::int32_t layer);
    std::int32_t removeAssetFILEWrapperLayer(std::int32_t layer);
}
