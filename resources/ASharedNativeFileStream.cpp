// Shared native file handles with a position per stream.
#include "resources/ASharedNativeFileStream.h"

#include "platform/native/NativeFileExports.h"
#include "resources/AFileWrapper.h"
#include "resources/ANativeFileStream.h"
#include "resources/NotImplementedException.h"
#include "util/ArgumentErrors.h"
#include "util/IOErrors.h"
#include "util/SeekPosition.h"

#include <stdexcept>

namespace
{

// Lets many streams read one file through a single native handle. Open takes a counted record from
// the table, measures the length and builds a stream; Dispose gives the count back, and the last
// one closes the handle. Since the handle's own position belongs to nobody, Read and ReadByte
// first move it to the stream's position and afterwards store where it ended. The file lock covers
// the handle, not a stream's own position, so one stream must not be used by two threads at once.
constexpr const char* SeekFailed = "ASharedNativeFileStream seek failed";

} // namespace

// The table and its lock are never destroyed: streams held by other static
// objects (queued callbacks among them) may still close their files while
// the process exits.
std::mutex& ASharedNativeFileStream::TableLock()
{
    // C++ runs a local static's initializer once even when threads race here, so all callers get
    // the same mutex.
    static std::mutex* const s_lock = new std::mutex;
    return *s_lock;
}

ASharedNativeFileStream::Table& ASharedNativeFileStream::SharedFiles()
{
    static Table* const s_sharedFiles = new Table;
    return *s_sharedFiles;
}

ASharedNativeFileStream::SharedFile* ASharedNativeFileStream::OpenSharedFile(const std::string& path)
{
    // Lookup, opening and insertion share one hold of the lock, so two threads asking for a new
    // path can't both open it. The key is the exact string: two spellings of one file get separate
    // records and handles.
    std::lock_guard guard(TableLock());
    Table& table = SharedFiles();
    if (const auto it = table.find(path); it != table.end())
    {
        ++it->second->refCount;
        return it->second.get();
    }
    void* fp = exp_af_fopen(AFileWrapper::StringToAnsiRetInnerBuffer(path).Data(), "rb");
    if (fp == nullptr)
        throw IOException("failed to call exp_af_fopen: " + path);
    auto record = std::make_unique<SharedFile>();
    record->path = path;
    record->fp = fp;
    record->refCount = 1;
    SharedFile* file = record.get();
    // The record holds fp as a raw pointer and would not close it when destroyed, so a failed
    // insertion must do so here.
    try
    {
        table.emplace(path, std::move(record));
    }
    catch (...)
    {
        exp_af_fclose(fp);
        throw;
    }
    return file;
}

void ASharedNativeFileStream::CloseSharedFile(SharedFile* sharedFile)
{
    if (sharedFile == nullptr)
        return;
    std::lock_guard guard(TableLock());
    // Lowering the count and erasing under one lock keeps OpenSharedFile from handing out a record
    // that is about to go. With two streams, the first close takes 2 to 1 and returns; the second
    // reaches 0 and destroys the record, so the pointer is dead afterwards.
    if (--sharedFile->refCount > 0)
        return;
    exp_af_fclose(sharedFile->fp);
    SharedFiles().erase(sharedFile->path);
}

std::int32_t ASharedNativeFileStream::SharedFileRefCount(std::string_view path)
{
    std::lock_guard guard(TableLock());
    const Table& table = SharedFiles();
    const auto it = table.find(path);
    return it != table.end() ? it->second->refCount : 0;
}

std::unique_ptr<ASharedNativeFileStream> ASharedNativeFileStream::Open(const std::string& path)
{
    SharedFile* file = OpenSharedFile(path);
    // Stays -1 if the seek fails, so one test below covers both native calls. The inner scope
    // releases the file lock before CloseSharedFile, which takes the table lock and may destroy
    // the record along with its mutex.
    std::int64_t length = -1;
    {
        std::lock_guard guard(file->lock);
        if (exp_af_fseek(file->fp, 0, 2) == 0)
            length = exp_af_ftell(file->fp);
    }
    if (length < 0)
    {
        CloseSharedFile(file);
        throw IOException(SeekFailed);
    }
    // The reference taken by OpenSharedFile passes to the stream only once it is constructed;
    // until then a failure must return it.
    try
    {
        return std::unique_ptr<ASharedNativeFileStream>(new ASharedNativeFileStream(file, length));
    }
    catch (...)
    {
        CloseSharedFile(file);
        throw;
    }
}

ASharedNativeFileStream::ASharedNativeFileStream(SharedFile* sharedFile, std::int64_t length)
    : m_length(length), m_sharedFile(sharedFile)
{
}

ASharedNativeFileStream::~ASharedNativeFileStream()
{
    Dispose();
}

ASharedNativeFileStream::SharedFile& ASharedNativeFileStream::File() const
{
    if (m_sharedFile == nullptr)
        throw std::logic_error("ASharedNativeFileStream is disposed");
    return *m_sharedFile;
}

void ASharedNativeFileStream::SeekHandle(SharedFile& file, std::int64_t position)
{
    if (exp_af_fseek(file.fp, position, 0) != 0)
        throw IOException(SeekFailed);
}

void ASharedNativeFileStream::Dispose()
{
    CloseSharedFile(m_sharedFile);
    // Clearing the pointer makes a repeated Dispose harmless, as CloseSharedFile ignores null;
    // otherwise one stream could give back two references.
    m_sharedFile = nullptr;
}

void ASharedNativeFileStream::Flush()
{
    throw NotImplementedException();
}

std::int64_t ASharedNativeFileStream::Seek(std::int64_t offset, SeekOrigin origin)
{
    std::int64_t base = 0;
    if (origin == SeekOrigin::Current)
        base = m_position;
    else if (origin == SeekOrigin::End)
        base = m_length;
    else if (origin != SeekOrigin::Begin)
        throw ArgumentException("origin", "invalid origin");
    m_position = SeekPosition(base, offset, INT64_MAX, "stream position out of range");
    return m_position;
}

void ASharedNativeFileStream::SetLength(std::int64_t)
{
    throw NotImplementedException();
}

std::int32_t ASharedNativeFileStream::Read(std::span<std::uint8_t> buffer)
{
    SharedFile& file = File();
    if (buffer.empty())
        return 0;
    // Positioning and reading must share one hold of the lock, or another stream could move the
    // handle in between.
    std::lock_guard guard(file.lock);
    SeekHandle(file, m_position);
    // The caller's buffer is native memory: the handle reads into it
    // directly, without a transfer buffer.
    const std::int32_t total = ANativeFileStream::ReadFully(file.fp, buffer);
    // Asking the handle, rather than adding the requested size, keeps the position right after a
    // short read.
    m_position = exp_af_ftell(file.fp);
    return total;
}

std::int32_t ASharedNativeFileStream::ReadByte()
{
    SharedFile& file = File();
    std::lock_guard guard(file.lock);
    SeekHandle(file, m_position);
    const std::int32_t byte = exp_af_read_byte(file.fp);
    m_position = exp_af_ftell(file.fp);
    return byte;
}

void ASharedNativeFileStream::Write(std::span<const std::uint8_t>)
{
    throw NotImplementedException();
}
