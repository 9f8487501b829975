// The package file system facade over the native exp_af_* entries.
#include "resources/AFileWrapper.h"

#include "luabridge/LuaDLL.h"
#include "platform/native/AssetFileExports.h"
#include "platform/native/GifToPng.h"
#include "platform/native/NativeFileExports.h"
#include "platform/native/PackageFileExports.h"
#include "platform/native/PackageFileSystem.h"
#include "resources/AFileMemoryStream.h"
#include "resources/TextDecoding.h"
#include "util/IOErrors.h"

#include <cstring>

std::string AFileWrapper::m_pckDebugDir;
// Atomic, because it may be read and set from different threads. The value -1 fails the range
// tests of both cache layer functions below.
std::atomic<int> AFileWrapper::m_UncompressCachePackageLayer = -1;
// Guards the name buffer below from the native call that fills it until its text has been copied
// out.
std::mutex AFileWrapper::s_GetFileInfoInRealPckFile_lock;
char AFileWrapper::s_GetFileInfoInRealPckFile_buf[ExpAfRealPathBufferSize];

namespace
{

// Releases a native buffer of a whole-file read when it goes out of scope.
class NativeBufferRelease
{
public:
    // Keeps a reference to the caller's pointer rather than its value, so the guard can be set up
    // before the native read fills the pointer in.
    explicit NativeBufferRelease(void*& buffer) : m_buffer(buffer) {}
    // A copy would release the same buffer a second time.
    NativeBufferRelease(const NativeBufferRelease&) = delete;
    NativeBufferRelease& operator=(const NativeBufferRelease&) = delete;
    ~NativeBufferRelease() { exp_af_ReleaseFileBuffer(m_buffer); }

private:
    void*& m_buffer;
};

} // namespace

// Holds encoded paths on their way to the native side. It is separate from the character buffer,
// which serves texts coming back.
std::vector<char>& AFileWrapper::ThreadByteBuffer()
{
    thread_local std::vector<char> s_Bytebuffer;
    return s_Bytebuffer;
}

std::vector<char>& AFileWrapper::ThreadCharBuffer()
{
    thread_local std::vector<char> s_Charbuffer;
    return s_Charbuffer;
}

// With an insertion at 2, a layer recorded as 3 becomes 4, while one recorded as 1 stays 1.
int AFileWrapper::LayerNumberAfterInsert(int recorded, int inserted)
{
    return PackageFileSystem::LayerNumberAfterInsert(recorded, inserted);
}

// Returns an array of its own, for calls that need two converted paths at once.
std::vector<char> AFileWrapper::StringToAnsi(std::string_view str)
{
    return UTF8StringUtility::stringToUtf8NullEndBytes(str);
}

// Avoids a new array per call, but the result points into the thread's buffer. Use it for one path
// at a time and finish with it before the next conversion.
Utf8NullEndBytes AFileWrapper::StringToAnsiRetInnerBuffer(std::string_view str)
{
    return UTF8StringUtility::stringToUtf8NullEndBytes(str, ThreadByteBuffer());
}

KTString AFileWrapper::readUtf8NullEndString(const char* pStr)
{
    if (pStr == nullptr)
        return nullptr;
    // The length comes from the terminating zero, so the text must be terminated; the thread's
    // character buffer serves as working space for the lookup.
    return UTF8StringUtility::UTF8GetUniqueString(std::string_view(pStr, std::strlen(pStr)),
                                                  ThreadCharBuffer());
}

bool AFileWrapper::af_InitPackageLayer(int layerIndex, const std::string& str, bool bAllowSepfile)
{
    return ::exp_af_InitPackageLayer(layerIndex, StringToAnsiRetInnerBuffer(str).Data(), bAllowSepfile) != 0;
}

// The base directory is layer 0, with loose files allowed.
bool AFileWrapper::af_SetBaseDir(const std::string& str)
{
    return af_InitPackageLayer(0, str, true);
}

bool AFileWrapper::af_InsertPackageLayer(int layerIndex, const std::string& str, bool bAllowSepfile)
{
    return ::exp_af_InsertPackageLayer(layerIndex, StringToAnsiRetInnerBuffer(str).Data(), bAllowSepfile) !=
           0;
}

bool AFileWrapper::af_OpenFilePackage(int layerIndex, const std::string& pckFile, const std::string& folder)
{
    // Both paths must stay valid during the native call. In the shared thread buffer the second
    // conversion would overwrite the first, so each has its own array.
    const std::vector<char> pack = StringToAnsi(pckFile);
    const std::vector<char> logicalFolder = StringToAnsi(folder);
    return ::exp_af_OpenFilePackage(layerIndex, pack.data(), logicalFolder.data()) != 0;
}

bool AFileWrapper::af_CreateFilePackage(int layerIndex, const std::string& pckFile, const std::string& folder)
{
    const std::vector<char> pack = StringToAnsi(pckFile);
    const std::vector<char> logicalFolder = StringToAnsi(folder);
    return ::exp_af_CreateFilePackage(layerIndex, pack.data(), logicalFolder.data()) != 0;
}

void AFileWrapper::exp_af_SetReadOnly(int layerIndex, bool readOnly)
{
    ::exp_af_SetReadOnly(layerIndex, readOnly);
}

void AFileWrapper::exp_af_SetKeepFullPath(int layerIndex, bool keep)
{
    ::exp_af_SetKeepFullPath(layerIndex, keep);
}

void AFileWrapper::exp_af_SetAlgorithmID(int id)
{
    ::exp_af_SetAlgorithmID(id);
}

void AFileWrapper::exp_af_SetFilePackageDiffName(const std::string& diffName)
{
    ::exp_af_SetFilePackageDiffName(diffName.c_str());
}

int AFileWrapper::exp_af_SetMaxStdio(int newMaximum)
{
    return ::exp_af_SetMaxStdio(newMaximum);
}

void AFileWrapper::exp_af_CloseAllFilePackages()
{
    ::exp_af_CloseAllFilePackages();
}

void AFileWrapper::exp_af_RemoveAllPackageLayers()
{
    ::exp_af_RemoveAllPackageLayers();
}

void AFileWrapper::exp_af_start_res_loading_stats()
{
    ::exp_af_start_res_loading_stats();
}

void AFileWrapper::exp_af_finish_res_loading_stats(const std::string& strFilePath)
{
    ::exp_af_finish_res_loading_stats(strFilePath.c_str());
}

std::int64_t AFileWrapper::exp_af_GetDiskFreeSpace(const std::string& fullPath)
{
    return ::exp_af_GetDiskFreeSpace(fullPath.c_str());
}

bool AFileWrapper::exp_GetPackageFileLength(const std::string& szPckFile, std::int64_t& fileLength)
{
    // The temporary array lives until the end of the full expression, so its pointer remains valid
    // throughout the call.
    return ::exp_GetPackageFileLength(StringToAnsi(szPckFile).data(), &fileLength) != 0;
}

bool AFileWrapper::exp_CopyPackageFile(const std::string& szPckFile, const std::string& szDestFile)
{
    const std::vector<char> pack = StringToAnsi(szPckFile);
    const std::vector<char> destination = StringToAnsi(szDestFile);
    return ::exp_CopyPackageFile(pack.data(), destination.data()) != 0;
}

int AFileWrapper::gifConvertPng(const std::string& str)
{
    return ::gifConvertPng(StringToAnsiRetInnerBuffer(str).Data());
}

bool AFileWrapper::setupAssetFILEWrapperPackageLayer(const std::string& packagePath, int layerIndex)
{
    return ::setupAssetFILEWrapperPackageLayer(StringToAnsi(packagePath).data(), layerIndex) != 0;
}

bool AFileWrapper::setupAssetFILEWrapperFolderLayer(const std::string& folderPath, int layerIndex)
{
    return ::setupAssetFILEWrapperFolderLayer(StringToAnsi(folderPath).data(), layerIndex) != 0;
}

bool AFileWrapper::removeAssetFILEWrapperLayer(int layerIndex)
{
    return ::removeAssetFILEWrapperLayer(layerIndex) != 0;
}

bool AFileWrapper::removeAssetFILEWrapperLayer(const std::string& /*folderPath*/, int layerIndex)
{
    return removeAssetFILEWrapperLayer(layerIndex);
}

bool AFileWrapper::exp_af_IsFileExist(const std::string& strFilePath)
{
    return ::exp_af_IsFileExist(StringToAnsiRetInnerBuffer(strFilePath).Data()) != 0;
}

// Asks the native side where the file's bytes lie and turns its raw answer into host types. The
// name arrives in the one static buffer, so the whole exchange runs under the lock.
bool AFileWrapper::exp_af_GetFileInfoInRealPckFile(const std::string& strFilePath, KTString& strPckFileName,
                                                   std::int64_t& pckFileOffset, std::int64_t& fileLen,
                                                   bool& isCompressed)
{
    std::lock_guard guard(s_GetFileInfoInRealPckFile_lock);
    const Utf8NullEndBytes path = StringToAnsiRetInnerBuffer(strFilePath);
    // The native side writes a byte, so the flag is received here and converted to bool only after
    // success.
    std::uint8_t compressed = 0;
    if (::exp_af_GetFileInfoInRealPckFile(path.Data(), s_GetFileInfoInRealPckFile_buf, &pckFileOffset,
                                          &fileLen, &compressed) == 0)
    {
        strPckFileName = nullptr;
        return false;
    }
    isCompressed = compressed != 0;
    // Must happen while the lock is held, since the next query from another thread overwrites the
    // buffer.
    strPckFileName = readUtf8NullEndString(s_GetFileInfoInRealPckFile_buf);
    return true;
}

bool AFileWrapper::UncompressFileToCacheLayer(const std::string& filePath)
{
    // Read once into a local, so the layer tested is also the layer used even if another thread
    // changes the number in between.
    const int layer = m_UncompressCachePackageLayer;
    // Rejects layer 0, the debug override, as well as the -1 that means no cache layer.
    if (layer < 1)
        return false;
    return af_UncompressFileToCacheLayer(filePath, layer);
}

bool AFileWrapper::af_UncompressFileToCacheLayer(const std::string& szFilePath, int cacheLayerIndex)
{
    return ::exp_af_UncompressFileToCacheLayer(StringToAnsi(szFilePath).data(), cacheLayerIndex) != 0;
}

bool AFileWrapper::FlushAllPackagesOfLayer()
{
    const int layer = m_UncompressCachePackageLayer;
    // Unlike the unpacking above, this accepts layer 0 and refuses only negative numbers.
    if (layer < 0)
        return false;
    return ::exp_af_FlushAllPackagesOfLayer(layer) != 0;
}

// Ownership of the buffer passes to the caller; the copying and stream forms below build on this
// one and take care of the release.
bool AFileWrapper::af_ReadFileAllBytes(const std::string& path, void*& pData, std::int32_t& nLength)
{
    return ::exp_af_ReadFileAllBytes(StringToAnsiRetInnerBuffer(path).Data(), &pData, &nLength) != 0;
}

bool AFileWrapper::af_ReadSepFileAllBytes(const std::string& path, void*& pData, std::int32_t& nLength)
{
    return ::exp_af_ReadSepFileAllBytes(StringToAnsiRetInnerBuffer(path).Data(), &pData, &nLength) != 0;
}

std::optional<std::vector<std::uint8_t>> AFileWrapper::af_ReadFileAllBytes(const std::string& path)
{
    void* data = nullptr;
    std::int32_t length = 0;
    // Declared before the read so that the buffer is released on every way out: a failed read, a
    // failed allocation of the copy, or a normal return after the copy is made.
    NativeBufferRelease release(data);
    if (!af_ReadFileAllBytes(path, data, length))
        return std::nullopt;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // A file of zero length gives an empty vector, which callers can tell apart from the empty
    // optional of a failed read.
    return std::vector<std::uint8_t>(bytes, bytes + length);
}

std::vector<std::uint8_t> AFileWrapper::af_ReadAllBytes(const std::string& path)
{
    if (std::optional<std::vector<std::uint8_t>> bytes = af_ReadFileAllBytes(path))
        return std::move(*bytes);
    throw IOException("failed to read file: " + path);
}

std::string AFileWrapper::af_ReadAllText(const std::string& path)
{
    return TextDecoding::DecodeUtf8(af_ReadAllBytes(path));
}

std::string AFileWrapper::af_ReadAllText(const std::string& path, const std::string& encoding)
{
    // The name is resolved before the file is read, so an unknown encoding is reported even when
    // the file is missing too.
    const TextDecoding::Encoding chosen = TextDecoding::FromName(encoding);
    return TextDecoding::Decode(af_ReadAllBytes(path), chosen);
}

// Hands the native buffer to the stream instead of copying it. Until the stream exists the buffer
// belongs to this function, which releases it on both failure paths.
std::unique_ptr<AFileWrapper::AFileMemoryStream> AFileWrapper::af_OpenRead(const std::string& path)
{
    void* data = nullptr;
    std::int32_t length = 0;
    if (!af_ReadFileAllBytes(path, data, length))
    {
        exp_af_ReleaseFileBuffer(data);
        throw IOException("failed to read file: " + path);
    }
    // Allocating the stream can throw before anything owns the buffer. The constructor itself only
    // stores values, so the handler cannot meet a buffer that a stream has already released.
    try
    {
        return std::make_unique<AFileMemoryStream>(data, length);
    }
    catch (...)
    {
        exp_af_ReleaseFileBuffer(data);
        throw;
    }
}

std::string AFileWrapper::checkAndUnifyPath(lua_State* L, int index)
{
    // Checks the exact type, so a number is refused although Lua could convert it to a string. It
    // comes before the push, so a refused value leaves nothing extra on the stack.
    LuaDLL::luaL_checktype(L, index, LUA_TSTRING);
    // The native function works on this copy, which leaves the caller's argument in place. It also
    // allows a negative index, since the index is not used again once the stack has grown.
    LuaDLL::lua_pushvalue(L, index);
    ::exp_lua_unifypath(L);
    std::size_t length = 0;
    // The explicit length keeps any zero bytes inside the path, which a plain C string would cut
    // off.
    const char* unified = LuaDLL::lua_tolstring(L, -1, &length);
    // The text is copied before the pop, because Lua may collect the string once it is off the
    // stack. A null result becomes an empty string.
    std::string result(unified != nullptr ? unified : "", unified != nullptr ? length : 0);
    LuaDLL::lua_pop(L, 1);
    return result;
}
