// Opening logical files of the package file system as windows.
#include "resources/AFileStream.h"

#include "resources/AFileMemoryStream.h"
#include "resources/AFileWrapper.h"
#include "resources/ANativeFileStream.h"
#include "resources/ASharedNativeFileStream.h"
#include "util/IOErrors.h"

// Read at each opening of a real file, so a change affects later openings and leaves existing
// streams on the handles they have.
std::atomic<bool> AFileStream::m_shareNativeFile = true;

std::unique_ptr<AFileStream> AFileStream::Open(const std::string& path)
{
    return OpenInner(path, false);
}

std::unique_ptr<AFileStream> AFileStream::OpenAsUncompressed(const std::string& path)
{
    return OpenInner(path, true);
}

std::unique_ptr<AFileStream> AFileStream::OpenInner(const std::string& path, bool uncompressToCacheLayer)
{
    KTString fileName;
    std::int64_t offset = 0;
    std::int64_t length = 0;
    bool compressed = false;
    if (!AFileWrapper::exp_af_GetFileInfoInRealPckFile(path, fileName, offset, length, compressed))
        throw IOException("failed to call exp_af_GetFileInfoInRealPckFile: " + path);
    // The order of the conditions matters: only a compressed entry is unpacked, and only a
    // successful unpacking repeats the query, since name, offset and length must then describe the
    // cached copy. If unpacking fails, for instance without a cache layer, the first answer stands
    // and the entry is read through memory below.
    if (uncompressToCacheLayer && compressed && AFileWrapper::UncompressFileToCacheLayer(path) &&
        !AFileWrapper::exp_af_GetFileInfoInRealPckFile(path, fileName, offset, length, compressed))
        throw IOException("failed to call exp_af_GetFileInfoInRealPckFile after uncompress: " + path);

    if (compressed)
    {
        // The memory stream holds the whole decompressed file, so the window starts at 0 and the
        // packed offset is not used.
        std::unique_ptr<Stream> memory = AFileWrapper::af_OpenRead(path);
        const std::int64_t size = memory->Length();
        auto stream = std::make_unique<AFileStream>(std::move(memory), 0, size);
        stream->m_isCompressed = true;
        return stream;
    }
    std::unique_ptr<Stream> inner;
    if (m_shareNativeFile)
        inner = ASharedNativeFileStream::Open(*fileName);
    else
        inner = ANativeFileStream::Open(*fileName, true);
    // Must be noted before the length is replaced. A length of -1 on a real file of 500 bytes
    // gives a window of 500 and marks the stream as a separate file.
    const bool wholeFile = length < 0;
    if (wholeFile)
        length = inner->Length();
    auto stream = std::make_unique<AFileStream>(std::move(inner), offset, length);
    stream->m_isSepFile = wholeFile;
    stream->m_strFileName = std::move(fileName);
    return stream;
}
