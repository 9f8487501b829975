// The engine log. Messages can be written from any thread; each is echoed
// to stderr (unless silenced) and handed to the registered handlers on the
// main thread: at once when written there, otherwise queued and delivered
// in the next frame's input phase. A message that a handler writes while a
// message is being delivered is delivered after it; one written while such
// a follow-up message is delivered only goes to stderr, so handlers that log
// cannot loop.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace Ostrel
{

// The engine's message types; the numbers reach scripts.
enum class LogType
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
};

using LogHandler =
    std::function<void(const std::string& condition, const std::string& stackTrace, LogType type)>;

class EngineLog
{
public:
    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void LogAssert(std::string_view message);
    static void LogException(std::string_view message, std::string_view stackTrace = {});
    static void Write(LogType type, std::string_view condition, std::string_view stackTrace = {});

    // Returns an id for RemoveHandler. Handlers are called in the order they
    // were added; one that throws is reported on stderr.
    static int AddHandler(LogHandler handler);
    static void RemoveHandler(int id);

    static void SetEchoToStderr(bool echo);

private:
    friend class Engine;

    // Main thread: delivers the messages queued by other threads.
    static void DeliverQueued();
    // Drops handlers and queued messages.
    static void Reset();
};

} // namespace Ostrel
