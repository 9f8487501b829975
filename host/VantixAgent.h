// VantixAgent: the agent in front of the crash-report service's native agent
// (a Java class reached through the engine's Java bridge). It starts the
// native agent with the application id, listens to the engine log and to the
// run time's unhandled exceptions (a std::terminate handler), turns messages
// and exceptions into reports (name, reason, stack text) under a severity
// threshold and posts them. Every native call is guarded: a failure is
// dropped, the crash service never stops the game. The state is guarded by
// one lock, so reports may come from any thread.
#pragma once

#include "platform/engine/EngineLog.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

// The agent's severity scale.
enum class LogSeverity
{
    Log = 0,
    LogDebug = 1,
    LogInfo = 2,
    LogWarning = 3,
    LogErrorCode = 4,
    LogAssert = 5,
    LogError = 6,
    LogException = 7,
};

// "Log", "LogDebug", ... "LogException".
const char* LogSeverityName(LogSeverity level);

class VantixAgent
{
public:
    // (condition, stack trace, message type, name), all by reference; false
    // drops the message.
    using LogPreprocessHandler = std::function<bool(std::string& condition, std::string& stackTrace,
                                                    Ostrel::LogType& type, std::string& name)>;
    // Sees every engine message first.
    using LogCallbackHandler = std::function<void(const std::string& condition, const std::string& stackTrace,
                                                  Ostrel::LogType type)>;

    static constexpr const char* GameAgentClassName = "com.mirabel.vantix.agent.GameAgent";
    static constexpr const char* PluginVersion = "1.5.1";

    // Starts the native agent once (package name, game type, initCrashReport
    // with the id and the start parameters), then registers the engine log
    // handler and the unhandled-exception handler and sends the engine
    // version. A null or empty id does nothing. The id is never logged.
    static void InitWithAppId(const std::string& appId);
    // Registers the handlers without starting the native agent.
    static void EnableExceptionHandler();
    // Debug lines on or off, also in the native agent.
    static void ConfigDebugMode(bool enable);
    static void ConfigAutoReportLogLevel(LogSeverity level);
    static void ConfigAutoQuitApplication(bool autoQuit);
    // Sets the reporter type (2 selects the package "com.mirabel.vantix.qsdk");
    // the level is ignored.
    static void ConfigCrashReporter(int type, int logLevel);
    // The four start parameters of initCrashReport.
    static void ConfigDefault(const std::string& channel, const std::string& version, const std::string& user,
                              std::int64_t delay);
    static void SetPreProcessCallback(LogPreprocessHandler handler);
    // Adds a handler that sees every message; an empty one is ignored.
    // Returns an id for UnregisterLogCallback (0 for an empty handler).
    static int RegisterLogCallback(LogCallbackHandler handler);
    static void UnregisterLogCallback(int id);

    // When initialised: setUserId, setUserSceneTag, putUserData.
    static void SetUserId(const std::string& userId);
    static void SetScene(int sceneId);
    static void AddSceneData(const std::string& key, const std::string& value);

    // Caught reports (no threshold). The first form reports an exception
    // object: its short type name, its message (and "\n***" + message when
    // one is given) and the current stack.
    static void ReportException(const std::exception& exception, const std::string& message = {});
    static void ReportException(const std::string& name, const std::string& message,
                                const std::string& stackTrace);
    // Posts "testException", "test", "stacktrace".
    static void TestReport();

    // Nothing for an empty format; else the text goes to the native agent's
    // log as "<Severity> - text".
    static void PrintLog(LogSeverity level, const std::string& text);

    static bool IsInitialized();
    static bool AutoQuitApplicationAfterReport();
    static LogSeverity AutoReportLogLevel();
    static LogPreprocessHandler PreProcessCallback();

    // The engine log handler: every engine message passes here.
    static void OnLogCallbackHandler(const std::string& condition, const std::string& stackTrace,
                                     Ostrel::LogType type);
    // The unhandled-exception handler's report of the exception being
    // thrown: a std::exception is reported as uncaught; anything else is
    // ignored.
    static void OnUnhandledException(std::exception_ptr exception);

    // Back to the state before the first start (tests).
    static void Reset();
};

// The client's preprocessor of crash-report messages.
class VantixLogPreprocess
{
public:
    // The log ignore filter drops the message (false). A "LuaError:" error
    // and a "LuaErrorCode:" warning have the Lua traceback moved from the
    // text into the stack trace and get their report name ("LuaError"; the
    // text before the first comma, or "LuaErrorCode").
    static bool PreprocessLog(std::string& condition, std::string& stackTrace, Ostrel::LogType& type,
                              std::string& name);
};
