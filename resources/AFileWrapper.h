// The host's static facade over the native package file system: paths
// converted to zero-terminated UTF-8, layers and pack files mounted and
// flushed, the location query that tells where a logical file's bytes lie,
// whole-file reads handed out as copies or as a stream over the native
// buffer, the cache layer of decompressed copies, and the Lua path
// unification, and the asset FILE-wrapper layers. The facade knows nothing of the pack format or the layer
// search: that is the native library's.
//
// Threads: location queries are serialised by one lock (they share the
// native name buffer); everything else may be called from any thread
// without a lock of the facade. Path encoding uses a buffer per thread.
//
// Layer numbers are positions: after af_InsertPackageLayer(n, ...), a layer
// number recorded as m >= n is m + 1 (LayerNumberAfterInsert).
#pragma once

#include "platform/native/PackageFileExports.h"
#include "util/NullableString.h"
#include "util/UTF8StringUtility.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct lua_State;

class AFileWrapper
{
public:
    class AFileMemoryStream;

    // Root of the debug override layer 0; empty until the start-up sets it.
    // Main thread only.
    static const std::string& PckDebugDir() { return m_pckDebugDir; }
    static void SetPckDebugDir(std::string dir) { m_pckDebugDir = std::move(dir); }
    // Number of the cache layer; -1 while there is none. Kept across a stop
    // and restart of the game.
    static int UncompressCachePackageLayer() { return m_UncompressCachePackageLayer; }
    static void SetUncompressCachePackageLayer(int layer) { m_UncompressCachePackageLayer = layer; }

    // The number that a layer recorded as `recorded` has once a layer was
    // inserted at `inserted`.
    static int LayerNumberAfterInsert(int recorded, int inserted);

    // Layers and pack files.
    static bool af_InitPackageLayer(int layerIndex, const std::string& str, bool bAllowSepfile);
    static bool af_SetBaseDir(const std::string& str);
    static bool af_InsertPackageLayer(int layerIndex, const std::string& str, bool bAllowSepfile);
    static bool af_OpenFilePackage(int layerIndex, const std::string& pckFile, const std::string& folder);
    static bool af_CreateFilePackage(int layerIndex, const std::string& pckFile, const std::string& folder);
    static void exp_af_SetReadOnly(int layerIndex, bool readOnly);
    static void exp_af_SetKeepFullPath(int layerIndex, bool keep);
    static void exp_af_SetAlgorithmID(int id);
    static void exp_af_SetFilePackageDiffName(const std::string& diffName);
    static int exp_af_SetMaxStdio(int newMaximum);
    static void exp_af_CloseAllFilePackages();
    static void exp_af_RemoveAllPackageLayers();

    // Statistics and disk queries.
    static void exp_af_start_res_loading_stats();
    static void exp_af_finish_res_loading_stats(const std::string& strFilePath);
    static std::int64_t exp_af_GetDiskFreeSpace(const std::string& fullPath);
    static bool exp_GetPackageFileLength(const std::string& szPckFile, std::int64_t& fileLength);
    static bool exp_CopyPackageFile(const std::string& szPckFile, const std::string& szDestFile);

    // Lookups.
    static bool exp_af_IsFileExist(const std::string& strFilePath);
    // On true: the real file holding the data (an interned text: equal names
    // are one text object), the offset of the data in it, its length
    // (negative: the whole real file) and whether it is stored compressed.
    // On false strPckFileName is null and the numbers are as the native side
    // left them.
    static bool exp_af_GetFileInfoInRealPckFile(const std::string& strFilePath, KTString& strPckFileName,
                                                std::int64_t& pckFileOffset, std::int64_t& fileLen,
                                                bool& isCompressed);

    // The cache layer. False, without a native call, while the cache layer
    // number is below 1.
    static bool UncompressFileToCacheLayer(const std::string& filePath);
    static bool af_UncompressFileToCacheLayer(const std::string& szFilePath, int cacheLayerIndex);
    // False while the cache layer number is negative.
    static bool FlushAllPackagesOfLayer();

    // Whole-file reads. The raw forms hand out the native buffer, which the
    // caller frees with exp_af_ReleaseFileBuffer (null after a failure).
    static bool af_ReadFileAllBytes(const std::string& path, void*& pData, std::int32_t& nLength);
    static bool af_ReadSepFileAllBytes(const std::string& path, void*& pData, std::int32_t& nLength);
    // A copy of the whole file; nothing when the read fails.
    static std::optional<std::vector<std::uint8_t>> af_ReadFileAllBytes(const std::string& path);
    // A copy of the whole file; IOException "failed to read file: " + path
    // when the read fails.
    static std::vector<std::uint8_t> af_ReadAllBytes(const std::string& path);
    // af_ReadAllBytes decoded as UTF-8 (malformed bytes become U+FFFD).
    static std::string af_ReadAllText(const std::string& path);
    // af_ReadAllBytes decoded with the named encoding (TextDecoding::FromName:
    // UTF-8, UTF-16LE, UTF-16BE); a byte order mark chooses the encoding and
    // is dropped. ArgumentException for an unknown encoding, before reading.
    static std::string af_ReadAllText(const std::string& path, const std::string& encoding);
    // A stream over the native buffer of the whole file, which it owns;
    // IOException "failed to read file: " + path when the read fails.
    static std::unique_ptr<AFileMemoryStream> af_OpenRead(const std::string& path);

    // Asset FILE-wrapper layers (AssetFileLayers.h): an archive or a folder
    // mounted as layer layerIndex, and its removal; the second removal form
    // ignores folderPath.
    static bool setupAssetFILEWrapperPackageLayer(const std::string& packagePath, int layerIndex);
    static bool setupAssetFILEWrapperFolderLayer(const std::string& folderPath, int layerIndex);
    static bool removeAssetFILEWrapperLayer(int layerIndex);
    static bool removeAssetFILEWrapperLayer(const std::string& folderPath, int layerIndex);

    // Converts the GIF file at str (a real path) into a PNG beside it; the
    // code of GifToPng::Result (0 converted).
    static int gifConvertPng(const std::string& str);

    // The unified form of the Lua string at index, for resource paths. A
    // value that is not a string throws LuaArgError (Lua's standard argument
    // error once raised by the bridge). The stack is left as it was.
    static std::string checkAndUnifyPath(lua_State* L, int index);

    // Path encodings: a fresh array each call, or the calling thread's
    // buffer (valid until the thread's next conversion).
    static std::vector<char> StringToAnsi(std::string_view str);
    static Utf8NullEndBytes StringToAnsiRetInnerBuffer(std::string_view str);
    // The zero-terminated UTF-8 text at pStr, interned in the process-wide
    // string cache; null for a null pointer.
    static KTString readUtf8NullEndString(const char* pStr);

private:
    static std::vector<char>& ThreadByteBuffer();
    static std::vector<char>& ThreadCharBuffer();

    static std::string m_pckDebugDir;
    static std::atomic<int> m_UncompressCachePackageLayer;
    static std::mutex s_GetFileInfoInRealPckFile_lock;
    // The native name buffer of location queries. A plain array: nothing
    // destroys it at exit while a loader thread may still ask.
    static char s_GetFileInfoInRealPckFile_buf[ExpAfRealPathBufferSize];
};
