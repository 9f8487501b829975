// A window over one logical file of the package file system: inside its pack
// file or loose file on disk (read through a shared or a private native
// handle), or, for an entry stored compressed, over the native buffer of the
// decompressed file.
#pragma once

#include "resources/PartialStream.h"
#include "util/NullableString.h"

#include <atomic>
#include <memory>
#include <string>

class AFileStream : public PartialStream
{
public:
    AFileStream(std::unique_ptr<Stream> originalStream, std::int64_t startIndex, std::int64_t length)
        : PartialStream(std::move(originalStream), startIndex, length)
    {
    }

    // The logical file at path, positioned at 0. IOException
    // "failed to call exp_af_GetFileInfoInRealPckFile: " + path when it
    // resolves nowhere, "failed to read file: " + path when a compressed
    // entry cannot be read, "failed to call exp_af_fopen: " + the real path
    // when its real file cannot be opened.
    static std::unique_ptr<AFileStream> Open(const std::string& path);
    // The same, but a compressed entry is first decompressed into the cache
    // layer (when there is one) and read from there.
    static std::unique_ptr<AFileStream> OpenAsUncompressed(const std::string& path);

    // Whether windows on real files share one handle per file (true unless
    // changed).
    static bool SharedNativeFile() { return m_shareNativeFile; }
    static void SetSharedNativeFile(bool shared) { m_shareNativeFile = shared; }

    bool isCompressed() const { return m_isCompressed; }
    bool isSepFile() const { return m_isSepFile; }
    // The real file's path; null for a compressed entry.
    const KTString& FileName() const { return m_strFileName; }
    std::int64_t FileOffset() const { return StartIndex(); }

private:
    static std::unique_ptr<AFileStream> OpenInner(const std::string& path, bool uncompressToCacheLayer);

    static std::atomic<bool> m_shareNativeFile;
    bool m_isCompressed = false;
    bool m_isSepFile = false;
    KTString m_strFileName;
};
