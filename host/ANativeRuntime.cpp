// The native runtime hooks.
#include "host/ANativeRuntime.h"

#include "host/KTDebug.h"
#include "platform/engine/Application.h"
#include "platform/engine/EngineLog.h"
#include "platform/services/NativeRuntimeExports.h"
#include "resources/AFileWrapper.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace
{

bool IsSuppressLog()
{
    const KTDebug* debug = KTDebug::Instance();
    return debug != nullptr && debug->IsSuppressLog;
}

void NativeLog(int logType, const char* log)
{
    ANativeRuntime::OstrelLog(logType, log);
}

void NativeException(const char* log)
{
    ANativeRuntime::OstrelException(log);
}

} // namespace

void ANativeRuntime::Init()
{
    // The stand-in's application data is a folder rather than a package.
    const std::string& dataPath = Ostrel::Application::DataPath();
    std::error_code error;
    if (std::filesystem::is_directory(dataPath, error))
        AFileWrapper::setupAssetFILEWrapperFolderLayer(dataPath, 0);
    else
        AFileWrapper::setupAssetFILEWrapperPackageLayer(dataPath, 0);
    InitEncodingConvertor();
}

void ANativeRuntime::InitEncodingConvertor()
{
    ::exp_init_OstrelLog(&NativeLog);
    ::exp_init_OstrelException(&NativeException);
}

void ANativeRuntime::OstrelLog(int logType, const char* log)
{
    if (static_cast<unsigned>(logType) > 4u)
        return;
    const std::string text = log != nullptr ? log : "<log is null>";
    switch (static_cast<Ostrel::LogType>(logType))
    {
    case Ostrel::LogType::Warning:
        if (!IsSuppressLog())
            Ostrel::EngineLog::LogWarning(text);
        break;
    case Ostrel::LogType::Log:
        if (!IsSuppressLog())
            Ostrel::EngineLog::Log(text);
        break;
    default:
        Ostrel::EngineLog::LogError(text);
        break;
    }
}

void ANativeRuntime::OstrelException(const char* log)
{
    Ostrel::EngineLog::LogError(log != nullptr ? log : "<log is null>");
}

void ANativeRuntime::exp_setup_luastate(lua_State* L)
{
    ::exp_setup_luastate(L);
}

void ANativeRuntime::exp_clear_luastate()
{
    ::exp_clear_luastate();
}
