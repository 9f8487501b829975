// One bundle load: open, header, and creation in one of three forms, at once
// or by the routine that polls the engine's asynchronous creation.
#include "resources/ResourceLoader.h"

#include "platform/engine/EngineLog.h"
#include "resources/BundleStreamSource.h"
#include "resources/FileLoader.h"
#include "resources/PartialStream.h"
#include "resources/ResourceManager.h"
#include "util/IOErrors.h"
#include "util/StopGameCleaner.h"
#include "util/TaskQueue.h"

#include <limits>
#include <utility>
#include <vector>

namespace
{

// Turns an opened bundle file into an engine bundle and reports it through onFinish. The loading
// methods read the header first, which moves the stream on; Prepare then uses up the stream and
// picks a form, and that form decides the engine call, made in one go by CreateBundleImmediate or
// by a polling routine. AsyncLoadAssetBundle chooses between the two, and without syncIO it does
// so on the file-open worker, where it only queues work. The stop counter ties queued actions to
// the run they began in; the reset registered here raises it.
[[maybe_unused]] const bool s_resetRegistered = StopGameCleaner::Register(&ResourceLoader::ClearStaticState);

// A shared hold on one large-object-template lock, released once.
class SharedHold
{
public:
    // Takes over a shared hold the caller has already obtained; it does not lock by itself.
    explicit SharedHold(std::shared_ptr<ResSharedLock> lock) : m_lock(std::move(lock)) {}
    // A copy would give the same hold back twice and make the shared count too low.
    SharedHold(const SharedHold&) = delete;
    SharedHold& operator=(const SharedHold&) = delete;
    ~SharedHold() { Release(); }
    void Release()
    {
        // The pointer is empty after the first release, so the destructor adds no second decrement
        // after an early one.
        if (m_lock)
            m_lock->UnlockShadred();
        m_lock.reset();
    }

private:
    std::shared_ptr<ResSharedLock> m_lock;
};

} // namespace

// Prepare fills just the fields its form needs: bytes for Memory, window for Stream, file and
// offset for File.
struct ResourceLoader::Creation
{
    enum class Form
    {
        // Also the starting value and the mark of a failed Prepare, so both end as a failed load.
        TooLong,
        Memory,
        Stream,
        File,
    };
    Form form = Form::TooLong;
    // Counts from the stream position to its end, so a header already read is not included.
    std::int32_t fileLength = 0;
    std::vector<std::uint8_t> bytes;
    std::shared_ptr<PartialStream> window;
    std::string file;
    std::uint64_t offset = 0;
};

TaskQueue& ResourceLoader::GetTaskQueue()
{
    return TaskQueue::Instance();
}

ResourceLoader::BundleRequestSet ResourceLoader::LoadingBundleReqSet()
{
    // Each routine keeps its own reference to its request and goes on polling it after the
    // handover; its later erase finds nothing in the new set.
    return std::exchange(s_loadingNundleReqSet, {});
}

void ResourceLoader::ClearStaticState()
{
    // Queued creations and failure reports compare this count with the one they captured, and
    // return without calling onFinish when it has changed.
    ++s_generation;
    m_LargePrefabLock = std::make_shared<ResSharedLock>();
}

void ResourceLoader::Fail(const OnFinish& onFinish)
{
    if (onFinish)
        onFinish(nullptr, nullptr, BundleFileInfo{});
}

std::shared_ptr<AFileStream> ResourceLoader::LoadFile(const std::string& path)
{
    std::shared_ptr<AFileStream> stream = FileLoader::LoadFile(path, UncompressToCacheLayer());
    if (!stream)
        Ostrel::EngineLog::LogWarning("Failed to LoadFile: " + path);
    return stream;
}

ResourceLoader::Header ResourceLoader::ReadHeader(AFileStream& stream, const std::string& message)
{
    auto header = std::make_shared<KTAssetBundleHeader>();
    try
    {
        header->Load(stream);
    }
    catch (const std::exception& e)
    {
        Ostrel::EngineLog::LogError(message + "\n" + e.what());
        // A failed Load may have filled part of the header, so a fresh one replaces it and the
        // load goes on with default values.
        header = std::make_shared<KTAssetBundleHeader>();
    }
    return header;
}

// Uses up the stream, whose position must already be behind the header. If the stream starts at
// 5000 in its file, is 1000 long and 40 are read, the File form gives offset 5040 and fileLength
// 960.
ResourceLoader::Creation ResourceLoader::Prepare(std::shared_ptr<AFileStream> stream,
                                                 const KTAssetBundleHeader& bh, const std::string& path)
{
    Creation c;
    const std::int64_t position = stream->Position();
    const std::int64_t remaining = stream->Length() - position;
    // fileLength has 32 bits, so more than 2147483647 bytes are refused before the cast; a
    // position past the end gives a negative rest and is refused too.
    if (remaining < 0 || remaining > std::numeric_limits<std::int32_t>::max())
    {
        stream->Dispose();
        Ostrel::EngineLog::LogWarning("Bundle data too long: " + path);
        return c;
    }
    c.fileLength = static_cast<std::int32_t>(remaining);
    if (stream->isCompressed())
    {
        if (!EnableLoadFromStream() || bh.specialType == KTAssetBundleHeader::BundleSpecialType::Texture ||
            bh.HasOption(KTAssetBundleHeader::DonotReleaseBundle))
        {
            c.form = Creation::Form::Memory;
            c.bytes.resize(static_cast<std::size_t>(remaining));
            std::size_t got = 0;
            try
            {
                // Read may return less than asked, so it is repeated for the rest. Zero or less
                // ends the loop, and the length test below turns a gap into an error.
                while (got < c.bytes.size())
                {
                    const std::int32_t n = stream->Read(std::span(c.bytes).subspan(got));
                    if (n <= 0)
                        break;
                    got += static_cast<std::size_t>(n);
                }
            }
            catch (...)
            {
                stream->Dispose();
                throw;
            }
            stream->Dispose();
            if (got != c.bytes.size())
                throw IOException("Short read of bundle data: " + path);
            return c;
        }
        c.form = Creation::Form::Stream;
        // Both values are read before Detach hands the inner stream away.
        const std::int64_t start = stream->StartIndex();
        const std::int64_t length = stream->Length();
        std::unique_ptr<Stream> inner = stream->Detach();
        c.window = std::make_shared<PartialStream>(std::move(inner), start + position, length - position);
        return c;
    }
    c.form = Creation::Form::File;
    // The name is copied and the offset worked out before Dispose; the engine gets the file by
    // name.
    c.file = *stream->FileName();
    c.offset = static_cast<std::uint64_t>(stream->StartIndex() + position);
    stream->Dispose();
    return c;
}

// Creates the bundle within the call. A missing stream or oversized data goes to Fail, but an
// exception from Prepare leaves without onFinish being called, so callers have to handle it.
void ResourceLoader::CreateBundleImmediate(std::shared_ptr<AFileStream> stream, Header bh,
                                           const OnFinish& onFinish, const std::string& path)
{
    if (!stream)
    {
        Fail(onFinish);
        return;
    }
    if (!bh)
        bh = std::make_shared<KTAssetBundleHeader>();
    Creation c = Prepare(std::move(stream), *bh, path);
    if (c.form == Creation::Form::TooLong)
    {
        Fail(onFinish);
        return;
    }
    ResourceManager::LogCreateFromMemoryImmediateBegin();
    Ostrel::AssetBundle* bundle = nullptr;
    switch (c.form)
    {
    case Creation::Form::Memory:
        bundle = Ostrel::AssetBundle::LoadFromMemory(c.bytes);
        if (bundle == nullptr)
            Ostrel::EngineLog::LogWarning("AssetBundle.LoadFromMemory returned null: " + path);
        break;
    case Creation::Form::Stream:
    {
        BundleStreamSource source(*c.window);
        bundle = Ostrel::AssetBundle::LoadFromStream(source);
        if (bundle == nullptr)
            Ostrel::EngineLog::LogWarning("AssetBundle.LoadFromStream returned null: " + path);
        break;
    }
    default:
        bundle = Ostrel::AssetBundle::LoadFromFile(c.file, 0, c.offset);
        if (bundle == nullptr)
            Ostrel::EngineLog::LogWarning("AssetBundle.LoadFromFile returned null: " + path);
        break;
    }
    ResourceManager::LogCreateFromMemoryImmediateEnd(path);
    // The window goes out with the bundle, because this function's own reference to it ends here.
    if (onFinish)
        onFinish(bundle, bh, BundleFileInfo{c.fileLength, c.form == Creation::Form::File, c.window});
}

void ResourceLoader::LoadAssetBundleImmediate(const std::string& path, OnFinish onFinish)
{
    std::shared_ptr<AFileStream> stream = LoadFile(path);
    if (!stream)
    {
        Fail(onFinish);
        return;
    }
    auto bh = std::make_shared<KTAssetBundleHeader>();
    // Load is called directly instead of through ReadHeader, so a bad header raises to the caller
    // here, while the asynchronous road logs it and goes on.
    bh->Load(*stream);
    CreateBundleImmediate(std::move(stream), std::move(bh), onFinish, path);
}

StepRoutine ResourceLoader::AsyncLoadAssetBundleCoroutine(std::shared_ptr<AFileStream> stream, Header bh,
                                                          OnFinish onFinish, std::string path)
{
    if (!stream)
    {
        Fail(onFinish);
        co_return;
    }
    // The lock is looked up anew on each pass, since a game stop may replace it between two steps.
    while (LargePrefabLock().IsExclusiveLocked())
        co_yield 0.0f;
    std::shared_ptr<ResSharedLock> lock = LargePrefabLockPtr();
    // No yield lies between the wait above and this attempt, so the exclusive flag is still clear
    // and the result needs no test.
    lock->TryLockShadred();
    SharedHold hold(std::move(lock));
    // Read now, because Prepare takes the stream away.
    const bool createFromFile = !stream->isCompressed();
    Creation c;
    try
    {
        c = Prepare(std::move(stream), bh ? *bh : KTAssetBundleHeader(), path);
    }
    catch (const std::exception& e)
    {
        Ostrel::EngineLog::LogException(e.what());
        c.form = Creation::Form::TooLong;
    }
    std::shared_ptr<Ostrel::AssetBundleCreateRequest> request;
    switch (c.form)
    {
    case Creation::Form::TooLong:
        break;
    case Creation::Form::Memory:
        request = Ostrel::AssetBundle::LoadFromMemoryAsync(std::move(c.bytes));
        break;
    case Creation::Form::Stream:
    {
        BundleStreamSource source(*c.window);
        request = Ostrel::AssetBundle::LoadFromStreamAsync(source);
        break;
    }
    case Creation::Form::File:
        request = Ostrel::AssetBundle::LoadFromFileAsync(c.file, 0, c.offset);
        break;
    }
    // Reached by oversized data, a failed Prepare and a missing engine request alike. The hold
    // goes back before the callback, which may start work that needs the exclusive lock.
    if (!request)
    {
        hold.Release();
        if (onFinish)
            onFinish(nullptr, nullptr, BundleFileInfo{0, createFromFile, nullptr});
        co_return;
    }
    AddLoadingBundleReq(request);
    // The frame keeps c, and with it the window, while the creation is polled.
    while (!request->IsDone())
        co_yield 0.0f;
    s_loadingNundleReqSet.erase(request);
    hold.Release();
    Ostrel::AssetBundle* bundle = request->assetBundle();
    if (!onFinish)
        co_return;
    if (bundle == nullptr)
        onFinish(nullptr, nullptr, BundleFileInfo{0, createFromFile, nullptr});
    else
        onFinish(bundle, bh, BundleFileInfo{c.fileLength, createFromFile, c.window});
}

void ResourceLoader::AsyncLoadAssetBundle(const std::string& path, const ResLoadOptions& loadOptions,
                                          OnFinish onFinish)
{
    TaskQueue& queue = GetTaskQueue();
    const TaskQueuePriority priority = loadOptions.priority;
    const int generation = s_generation.load();
    // A queued creation that runs after a stop delivers nothing.
    auto createLater = [generation, onFinish, path](std::shared_ptr<AFileStream> stream, Header header)
    {
        // Mutable because the stream is moved out when the action runs, so the action is good for
        // one run.
        return [generation, onFinish, path, stream = std::move(stream), header = std::move(header)]() mutable
        {
            if (s_generation.load() != generation)
                return;
            Ostrel::AssetBundle* bundle = nullptr;
            Header bh;
            BundleFileInfo info;
            // Tells a creation that raised before reporting, which is answered by Fail, from one
            // that reported a null bundle.
            bool created = false;
            try
            {
                // The inner callback just stores the result, so nothing of the caller runs inside
                // the try block.
                CreateBundleImmediate(
                    std::move(stream), header,
                    [&](Ostrel::AssetBundle* b, Header h, BundleFileInfo i)
                    {
                        bundle = b;
                        bh = std::move(h);
                        info = std::move(i);
                        created = true;
                    },
                    path);
            }
            catch (const std::exception& e)
            {
                Ostrel::EngineLog::LogException(e.what());
            }
            // Outside the guard: what the caller's callback throws is its own.
            if (!created)
                Fail(onFinish);
            else if (onFinish)
                onFinish(bundle, std::move(bh), std::move(info));
        };
    };
    auto failLater = [generation, onFinish]
    {
        if (s_generation.load() == generation)
            Fail(onFinish);
    };

    if (loadOptions.syncIO)
    {
        std::shared_ptr<AFileStream> stream = LoadFile(path);
        if (!stream)
        {
            Ostrel::EngineLog::LogWarning("Failed to AsyncLoadFile: " + path);
            // Queued rather than called, as a successful load would be.
            queue.ScheduleActionInSubThread(failLater, priority);
            return;
        }
        Header header = ReadHeader(*stream, "failed to load header with path: " + path);
        // With the threshold at its initial 0 each length passes the test, so only createImmediate
        // leads to the single action. A held exclusive lock forces the routine even then, because
        // the routine can wait and the action does not.
        if ((!loadOptions.createImmediate && stream->Length() >= CreateImmidiateThreshold()) ||
            LargePrefabLock().IsExclusiveLocked())
            queue.ScheduleCoroutine(AsyncLoadAssetBundleCoroutine(std::move(stream), header, onFinish, path));
        else
            queue.ScheduleAction(createLater(std::move(stream), std::move(header)), priority);
        return;
    }
    // A weak reference lets the worker notice that the queue is gone without keeping it alive.
    std::weak_ptr<TaskQueue> weakQueue = queue.weak_from_this();
    const bool createImmediate = loadOptions.createImmediate;
    FileLoader::AsyncLoadFile(
        path, UncompressToCacheLayer(),
        [=](std::shared_ptr<AFileStream> stream)
        {
            // The file-open worker thread.
            std::shared_ptr<TaskQueue> target = weakQueue.lock();
            if (s_generation.load() != generation || !target)
                return;
            if (!stream)
            {
                Ostrel::EngineLog::LogWarning("Failed to AsyncLoadFile: " + path);
                target->ScheduleActionInSubThread(failLater, priority);
                return;
            }
            Header header = ReadHeader(*stream, "AsyncLoadFile, failed to load header with path: " + path);
            // The lock is not looked at on this thread, since its fields are plain and belong to
            // the main thread; the routine waits for it later.
            if (!createImmediate && stream->Length() >= CreateImmidiateThreshold())
                target->ScheduleCoroutineInSubThread(
                    AsyncLoadAssetBundleCoroutine(std::move(stream), header, onFinish, path));
            else
                target->ScheduleActionInSubThread(createLater(std::move(stream), std::move(header)),
                                                  priority);
        });
}
