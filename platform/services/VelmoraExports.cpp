// The recording telemetry reporter.
#include "platform/services/VelmoraExports.h"

#include "platform/services/ServiceRecorder.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace
{

constexpr const char* kService = "Velmora";

void RecordEntry(const char* name, std::initializer_list<const char*> texts)
{
    std::vector<std::string> args;
    for (const char* text : texts)
        args.emplace_back(text != nullptr ? text : "<null>");
    ServiceRecorder::Record(kService, name, std::move(args));
}

} // namespace

extern "C"
{
    bool VmInit(const char* configFilePath, const char* persistentDataPath)
    {
        RecordEntry("VmInit", {configFilePath, persistentDataPath});
        return true;
    }

    void VmSetDeviceModel(const char* value)
    {
        RecordEntry("VmSetDeviceModel", {value});
    }
    void VmSetDeviceSystem(const char* value)
    {
        RecordEntry("VmSetDeviceSystem", {value});
    }
    void VmSetClientVersion(const char* value)
    {
        RecordEntry("VmSetClientVersion", {value});
    }
    void VmSetHostName(const char* value)
    {
        RecordEntry("VmSetHostName", {value});
    }
    void VmSetModuleName(const char* value)
    {
        RecordEntry("VmSetModuleName", {value});
    }

    bool VmLogStepLogReport(const char* stepCode, const char* extra1, const char* extra2)
    {
        RecordEntry("VmLogStepLogReport", {stepCode, extra1, extra2});
        return true;
    }
}
