// The C entries of the package file system that the host calls: layers,
// pack files, location queries, whole-file reads, the cache layer, the
// package variant and algorithm, loading statistics, disk and pack-file
// queries and the Lua path unification. Paths are zero-terminated UTF-8;
// booleans are 32-bit (non-zero true) except the one-byte results of
// exp_GetPackageFileLength and exp_CopyPackageFile and the compressed flag
// of exp_af_GetFileInfoInRealPckFile. No entry throws; failures are
// returned, and refused input logs one warning (see PackageFileSystem.h).
#pragma once

#include <cstdint>

struct lua_State;

// The size of the name buffer of exp_af_GetFileInfoInRealPckFile.
inline constexpr std::int32_t ExpAfRealPathBufferSize = 1024;

extern "C"
{
    // Nothing to set up or tear down beyond the layers: Initialize returns
    // non-zero; Finalize closes every pack and removes every layer.
    std::int32_t exp_af_Initialize();
    std::int32_t exp_af_Finalize();

    // Selects the package algorithm; only 161 is known, others are refused.
    void exp_af_SetAlgorithmID(std::int32_t id);
    // Sets the package variant (empty or null: none).
    void exp_af_SetFilePackageDiffName(const char* name);

    // Defines layer `layer` with the root folder `root` (see
    // PackageFileSystem::InitPackageLayer); non-zero on success.
    std::int32_t exp_af_InitPackageLayer(std::int32_t layer, const char* root,
                                         std::int32_t allowSeparateFiles);
    // Inserts a layer at `layer`; the layers from there on move up by one.
    std::int32_t exp_af_InsertPackageLayer(std::int32_t layer, const char* root,
                                           std::int32_t allowSeparateFiles);
    void exp_af_SetReadOnly(std::int32_t layer, std::int32_t readOnly);
    void exp_af_SetKeepFullPath(std::int32_t layer, std::int32_t keep);

    // Opens the existing pack packFile (relative to the layer root) for the
    // logical folder `folder`; zero when it does not exist or is malformed.
    std::int32_t exp_af_OpenFilePackage(std::int32_t layer, const char* packFile, const char* folder);
    // Creates a new, empty pack there and opens it.
    std::int32_t exp_af_CreateFilePackage(std::int32_t layer, const char* packFile, const char* folder);
    std::int32_t exp_af_FlushAllPackagesOfLayer(std::int32_t layer);
    // Flushes and closes every pack (game stop).
    void exp_af_CloseAllFilePackages();
    // Removes every layer (game stop).
    void exp_af_RemoveAllPackageLayers();

    std::int32_t exp_af_IsFileExist(const char* path);
    // On non-zero: nameBuffer (ExpAfRealPathBufferSize bytes) holds the
    // zero-terminated path of the real file, *offset the offset of the bytes
    // in it, *length their length (-1: the whole real file, a loose file) and
    // *compressed whether they are a zlib stream. Zero when the path resolves
    // nowhere, and (with a warning) when the real path does not fit the
    // buffer with its zero byte. On zero the name is empty and the numbers 0.
    std::int32_t exp_af_GetFileInfoInRealPckFile(const char* path, char* nameBuffer, std::int64_t* offset,
                                                 std::int64_t* length, std::uint8_t* compressed);

    // On non-zero: *data is a native buffer holding the whole logical file
    // (inflated) and *length its size; the caller frees it with
    // exp_af_ReleaseFileBuffer. On zero *data is null and *length 0.
    std::int32_t exp_af_ReadFileAllBytes(const char* path, void** data, std::int32_t* length);
    // The same for loose files only.
    std::int32_t exp_af_ReadSepFileAllBytes(const char* path, void** data, std::int32_t* length);
    // Frees a buffer of the two reads; null is accepted.
    void exp_af_ReleaseFileBuffer(void* data);

    // Stores an inflated copy of the compressed entry of path in the cache
    // layer (see PackageFileSystem::UncompressFileToCacheLayer).
    std::int32_t exp_af_UncompressFileToCacheLayer(const char* path, std::int32_t cacheLayer);

    void exp_af_start_res_loading_stats();
    // Stops the statistics and writes them to outputFile.
    void exp_af_finish_res_loading_stats(const char* outputFile);

    // Free bytes on the volume of fullPath (of its nearest existing folder
    // when it does not exist yet); -1 when unknown.
    std::int64_t exp_af_GetDiskFreeSpace(const char* fullPath);
    // The size of the file packFile (a real path).
    std::uint8_t exp_GetPackageFileLength(const char* packFile, std::int64_t* length);
    // Copies the file packFile to destination, replacing it.
    std::uint8_t exp_CopyPackageFile(const char* packFile, const char* destination);

    // Replaces the string on top of the Lua stack by its unified form
    // (PathRule::UnifyPath); the stack height is unchanged. Any other
    // value is left as it is.
    void exp_lua_unifypath(lua_State* L);
}
