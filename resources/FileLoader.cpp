// Opening package files for bundle loads, on the caller's thread or on the
// file-open worker, with the optional timing log.
#include "resources/FileLoader.h"

#include "platform/engine/EngineLog.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "resources/FileJobPool.h"
#include "resources/ResourceText.h"
#include "util/IOErrors.h"
#include "util/StopGameCleaner.h"

#include <atomic>
#include <exception>

namespace
{

// Opens package files on the calling thread or through the component's worker; both routes end in
// LoadFileRaw. LoadFile adds the timing, and an atomic flag lets it pass by the log's mutex while
// logging is off. The log state is shared between threads and guarded by its own lock, while the
// component handle has no lock, so calls that go through Instance belong on the main thread.
// ClearStaticState, registered here, takes both back to their starting state.
[[maybe_unused]] const bool s_resetRegistered = StopGameCleaner::Register(&FileLoader::ClearStaticState);

std::atomic<bool> s_logEnabled{false};

} // namespace

FileLoader::LogState& FileLoader::Log()
{
    static LogState s_log;
    return s_log;
}

FileLoader& FileLoader::Instance()
{
    if (FileLoader* loader = m_instance.Get())
        return *loader;
    Ostrel::SceneObject* sceneObject = Ostrel::SceneObject::Create("FileLoader");
    Ostrel::Scenes::DontDestroyOnLoad(sceneObject);
    m_instance = sceneObject->AddComponent<FileLoader>();
    return *m_instance;
}

std::shared_ptr<AFileStream> FileLoader::LoadFileRaw(const std::string& filePath, bool uncompressToCacheLayer)
{
    try
    {
        return uncompressToCacheLayer ? AFileStream::OpenAsUncompressed(filePath)
                                      : AFileStream::Open(filePath);
    }
    catch (const IOException&)
    {
        // An I/O failure becomes a null stream, so callers test the pointer instead of catching.
        return nullptr;
    }
    catch (const std::exception& e)
    {
        Ostrel::EngineLog::LogException(e.what());
        // Raises the original exception object again, with its type kept.
        throw;
    }
}

std::shared_ptr<AFileStream> FileLoader::LoadFile(const std::string& filePath, bool uncompressToCacheLayer)
{
    if (!s_logEnabled.load())
        return LoadFileRaw(filePath, uncompressToCacheLayer);
    LogState& log = Log();
    // Held across the whole open, which is what makes timed opens run one after another.
    std::lock_guard guard(log.lock);
    // Taken after the lock, so waiting for another thread's open is not counted.
    const auto begin = std::chrono::steady_clock::now();
    std::shared_ptr<AFileStream> stream = LoadFileRaw(filePath, uncompressToCacheLayer);
    // The flag is read again under the lock because the log may have been turned off since the
    // first check. A failed open leaves no line.
    if (stream && log.enabled)
        log.lines.push_back(
            {filePath, std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count()});
    return stream;
}

void FileLoader::AsyncLoadFile(const std::string& filePath, bool uncompressToCacheLayer,
                               OpenFinished onFinish)
{
    // Copied before onFinish is moved away, so that the error path still has a callback to run
    // with a null stream.
    OpenFinished onException = onFinish;
    Instance().m_worker->StartTaskWithCallback<std::shared_ptr<AFileStream>>(
        [filePath, uncompressToCacheLayer] { return LoadFile(filePath, uncompressToCacheLayer); },
        std::move(onFinish),
        [onException = std::move(onException)](std::exception_ptr)
        {
            if (onException)
                onException(nullptr);
        });
}

void FileLoader::SetThreadPriority(ThreadPriority priority)
{
    Instance().m_worker->SetThreadPriority(priority);
}

void FileLoader::EnableLog(bool enabled)
{
    LogState& log = Log();
    std::lock_guard guard(log.lock);
    log.enabled = enabled;
    s_logEnabled.store(enabled);
    // Turning the log on starts it afresh; turning it off keeps the lines, so GetLog can still
    // print them.
    if (enabled)
    {
        log.watch = std::chrono::steady_clock::now();
        log.lines.clear();
    }
}

std::string FileLoader::GetLog()
{
    LogState& log = Log();
    std::lock_guard guard(log.lock);
    std::string text = "=============iolog=============\n";
    double total = 0.0;
    for (const LogLine& line : log.lines)
    {
        text += line.file + " @ " + ResourceText::Number(line.time * 1000.0) + " ms\n";
        // Seconds become milliseconds: opens of 0.002 and 0.003 add up to 5.
        total += line.time * 1000.0;
    }
    text += "total time: " + ResourceText::Number(total) + " ms\n";
    return text;
}

void FileLoader::OnApplicationQuit()
{
    m_worker->Stop();
    FileJobPool::Shutdown();
}

void FileLoader::ClearStaticState()
{
    if (FileLoader* loader = m_instance.Get())
    {
        // The worker stops before the component that owns it is destroyed.
        loader->m_worker->Stop();
        {
            std::lock_guard guard(Log().lock);
            Log().lines.clear();
        }
        Ostrel::Object::DestroyImmediate(loader->GetSceneObject());
    }
    {
        // Done even without a component, since LoadFile and EnableLog work without one.
        std::lock_guard guard(Log().lock);
        Log().enabled = false;
        Log().watch.reset();
    }
    s_logEnabled.store(false);
    m_instance = nullptr;
}
