// FileLoader: opens logical files of the packages for the bundle loads,
// on the caller's thread or on its one worker thread, which belongs to the
// component on the persistent scene object "FileLoader" (made on first use).
// An optional timing log records how long each open took; while it is on,
// opens run one at a time under the log's lock.
//
// The game-stop reset stops the worker, clears the log and destroys the
// scene object; the next asynchronous open makes a new one.
#pragma once

#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "resources/AFileStream.h"
#include "util/SingleThreadWorker.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class FileLoader : public Ostrel::Behaviour
{
public:
    struct LogLine
    {
        std::string file;
        // Seconds the open took.
        double time = 0.0;
    };
    using OpenFinished = std::function<void(std::shared_ptr<AFileStream>)>;

    // Main thread: the component, made with its scene object on first use.
    static FileLoader& Instance();

    // Any thread: the opened file, or none after an I/O error of any kind;
    // other errors are logged as exceptions and raised again. Timed when the
    // log is on.
    static std::shared_ptr<AFileStream> LoadFile(const std::string& filePath, bool uncompressToCacheLayer);
    // The open without timing.
    static std::shared_ptr<AFileStream> LoadFileRaw(const std::string& filePath, bool uncompressToCacheLayer);
    // Main thread: queues the open on the worker; onFinish runs there with
    // the stream or none (none also when the open raised).
    static void AsyncLoadFile(const std::string& filePath, bool uncompressToCacheLayer,
                              OpenFinished onFinish);
    static void SetThreadPriority(ThreadPriority priority);

    static void EnableLog(bool enabled);
    // The banner, one line per open "{file} @ {ms} ms", and the total.
    static std::string GetLog();

    // The game-stop reset, registered with StopGameCleaner.
    static void ClearStaticState();

protected:
    // Stops the file-open worker and joins the file job pool.
    void OnApplicationQuit() override;

private:
    struct LogState
    {
        std::mutex lock;
        std::vector<LogLine> lines;
        bool enabled = false;
        std::optional<std::chrono::steady_clock::time_point> watch;
    };
    static LogState& Log();

    std::unique_ptr<SingleThreadWorker> m_worker = std::make_unique<SingleThreadWorker>();

    static inline Ostrel::Handle<FileLoader> m_instance;
};
