// The crash-report agent's start and configuration, and the client's
// preprocessor.
#include "host/VantixAgent.h"

#include "host/KTOstrelHelper.h"
#include "luabridge/HostStackTrace.h"
#include "platform/services/AndroidJavaBridge.h"
#include "platform/services/DeviceServices.h"

#include <iostream>
#include <utility>
#include <vector>

namespace
{

constexpr const char* kTraceback = "stack traceback:";

// Moves the traceback out of the text into the front of the stack trace; an
// empty stack trace becomes the host's own first.
void SplitLuaTraceback(std::string& condition, std::string& stackTrace)
{
    if (stackTrace.empty())
        stackTrace = HostStackTrace();
    const std::size_t at = condition.find(kTraceback);
    if (at == std::string::npos)
        return;
    stackTrace = condition.substr(at) + "\n" + stackTrace;
    condition.erase(at);
}

} // namespace

void VantixAgent::CallGameAgent(const std::string& method, std::vector<std::string> args)
{
    try
    {
        if (!hasSetGameType)
        {
            AndroidJavaBridge::CallStatic(GameAgentClassName, "setGameType", {"2"});
            hasSetGameType = true;
        }
        AndroidJavaBridge::CallStatic(GameAgentClassName, method, std::move(args));
    }
    catch (...)
    {
        // The crash service never stops the game.
    }
}

void VantixAgent::ConfigCrashReporterPackage()
{
    if (_configCrashReporterPackage)
        return;
    try
    {
        AndroidJavaBridge::CallStatic(GameAgentClassName, "setSdkPackageName", {_crashReporterPackage});
        _configCrashReporterPackage = true;
    }
    catch (...)
    {
        // Retried before the next call.
    }
}

void VantixAgent::DebugLog(const std::string& tag, const std::string& text)
{
    if (_debugMode && !text.empty())
        std::cout << "[VantixAgent] <Debug> - " << tag << " : " << text << "\n";
}

void VantixAgent::InitWithAppId(const std::string& appId)
{
    if (_isInitialized)
    {
        DebugLog("Log", "VantixAgent has already been initialized.");
        return;
    }
    if (appId.empty())
        return;
    ConfigCrashReporterPackage();
    CallGameAgent("initCrashReport", {appId, "<null>", "<null>", "<null>", "0"});
    _isInitialized = true;
    DebugLog("Log", "Initialized with engine version " + DeviceServices::EngineVersion());
    CallGameAgent("setSdkConfig", {"OstrelVersion", DeviceServices::EngineVersion()});
}

void VantixAgent::ConfigDebugMode(bool enable)
{
    _debugMode = enable;
    ConfigCrashReporterPackage();
    CallGameAgent("setLogEnable", {enable ? "true" : "false"});
    DebugLog("Log", std::string(enable ? "Enable" : "Disable") + " the log message print to console");
}

void VantixAgent::ConfigAutoReportLogLevel(LogSeverity level)
{
    _autoReportLogLevel = level;
}

void VantixAgent::SetPreProcessCallback(LogPreprocessHandler handler)
{
    _LogPreprocessEventHandler = std::move(handler);
}

bool VantixLogPreprocess::PreprocessLog(std::string& condition, std::string& stackTrace,
                                        Ostrel::LogType& type, std::string& name)
{
    if (!KTOstrelHelper::PreprocessLog(condition, stackTrace, type))
        return false;
    if (type == Ostrel::LogType::Error && condition.starts_with("LuaError:"))
    {
        SplitLuaTraceback(condition, stackTrace);
        name = "LuaError";
    }
    else if (type == Ostrel::LogType::Warning && condition.starts_with("LuaErrorCode:"))
    {
        SplitLuaTraceback(condition, stackTrace);
        const std::size_t comma = condition.find(',');
        name = comma != std::string::npos && comma >= 1 ? condition.substr(0, comma) : "LuaErrorCode";
    }
    return true;
}
