// A read-only stream over a native file handle that every stream on the same
// path shares, counted in a process-wide table; each stream keeps its own
// position and positions the handle under the file's lock when it reads, so
// streams on one pack file may be read on different threads at once.
//
// Locks: the table lock guards the table and every reference count (and the
// closing of a handle whose count reached 0); a file's own lock guards its
// handle. The two are never held together.
#pragma once

#include "util/Stream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

class ASharedNativeFileStream : public Stream
{
public:
    // One open path: its native handle and the number of streams using it.
    // The record's mutex is the file's lock.
    struct SharedFile
    {
        std::string path;
        void* fp = nullptr;
        std::int32_t refCount = 0;
        std::mutex lock;
    };

    // A new stream at position 0 on the shared file of path, whose length
    // is measured now. IOException "failed to call exp_af_fopen: " + path
    // when the file cannot be opened (the table is then unchanged).
    static std::unique_ptr<ASharedNativeFileStream> Open(const std::string& path);
    // The table's record of path with its count raised, opening the file
    // when the table has none.
    static SharedFile* OpenSharedFile(const std::string& path);
    // Lowers the record's count; the last closes the handle and removes the
    // path. Null is ignored.
    static void CloseSharedFile(SharedFile* sharedFile);
    // The number of streams on path; 0 when the table does not hold it.
    static std::int32_t SharedFileRefCount(std::string_view path);

    ASharedNativeFileStream(const ASharedNativeFileStream&) = delete;
    ASharedNativeFileStream& operator=(const ASharedNativeFileStream&) = delete;
    ~ASharedNativeFileStream() override;

    bool CanRead() const override { return true; }
    bool CanSeek() const override { return true; }
    bool CanTimeout() const override { return false; }
    bool CanWrite() const override { return false; }
    std::int64_t Length() override { return m_length; }
    std::int64_t Position() override { return m_position; }
    // As Seek(value, Begin).
    void SetPosition(std::int64_t value) override { Seek(value, SeekOrigin::Begin); }
    void Dispose() override;
    void Flush() override;
    // Moves this stream's position only (the handle is positioned by the next
    // read). A negative result raises ArgumentException "negative stream
    // pos"; an unknown origin ArgumentException "invalid origin" for
    // "origin". A position past the end is allowed.
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void SetLength(std::int64_t value) override;
    // Reads at this stream's position under the file's lock; IOException
    // "ASharedNativeFileStream seek failed" when the handle cannot be
    // positioned.
    std::int32_t Read(std::span<std::uint8_t> buffer) override;
    std::int32_t ReadByte() override;
    void Write(std::span<const std::uint8_t> buffer) override;

private:
    struct PathHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view path) const { return std::hash<std::string_view>()(path); }
    };
    using Table = std::unordered_map<std::string, std::unique_ptr<SharedFile>, PathHash, std::equal_to<>>;

    ASharedNativeFileStream(SharedFile* sharedFile, std::int64_t length);

    static std::mutex& TableLock();
    static Table& SharedFiles();
    // Positions the handle; the file's lock must be held.
    static void SeekHandle(SharedFile& file, std::int64_t position);
    SharedFile& File() const;

    std::int64_t m_length;
    std::int64_t m_position = 0;
    SharedFile* m_sharedFile;
};
