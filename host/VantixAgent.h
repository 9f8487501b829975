// VantixAgent: the agent in front of the crash-report service's native agent
// (a Java class reached through the engine's Java bridge). The start-up
// starts it with the application id, and after the update switches its
// debug mode off, lowers the automatic report level and installs the log
// preprocessor. The reports themselves (the engine log handler, the
// unhandled-exception handler, the message parsing) come with the
// crash-report work. Every native call is guarded: a failure is dropped.
// Main thread only.
#pragma once

#include "platform/engine/EngineLog.h"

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

class VantixAgent
{
public:
    // (condition, stack trace, message type, name), all by reference; false
    // drops the message.
    using LogPreprocessHandler = std::function<bool(std::string& condition, std::string& stackTrace,
                                                    Ostrel::LogType& type, std::string& name)>;

    static constexpr const char* GameAgentClassName = "com.mirabel.vantix.agent.GameAgent";

    // Starts the native agent once: the package name, the game type,
    // initCrashReport with the id, then the engine version. A null or empty
    // id does nothing.
    static void InitWithAppId(const std::string& appId);
    // Debug lines on or off, also in the native agent.
    static void ConfigDebugMode(bool enable);
    static void ConfigAutoReportLogLevel(LogSeverity level);
    static void SetPreProcessCallback(LogPreprocessHandler handler);

    static bool IsInitialized() { return _isInitialized; }
    static LogSeverity AutoReportLogLevel() { return _autoReportLogLevel; }
    static const LogPreprocessHandler& PreProcessCallback() { return _LogPreprocessEventHandler; }

private:
    // A static method of the native agent's class, failures dropped; the
    // first use of the class sends the game type.
    static void CallGameAgent(const std::string& method, std::vector<std::string> args);
    static void ConfigCrashReporterPackage();
    static void DebugLog(const std::string& tag, const std::string& text);

    static inline bool hasSetGameType = false;
    static inline bool _configCrashReporterPackage = false;
    static inline bool _isInitialized = false;
    static inline bool _debugMode = false;
    static inline LogSeverity _autoReportLogLevel = LogSeverity::LogError;
    static inline LogPreprocessHandler _LogPreprocessEventHandler;
    static inline const std::string _crashReporterPackage = "com.mirabel.vantix";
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
