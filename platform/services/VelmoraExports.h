// The telemetry reporter's exported entries of the native companion library,
// as far as the host calls them. The stand-in reports nothing anywhere: it
// records each call (service "Velmora", the entry's name, its texts) and
// answers success. Texts are zero-terminated UTF-8, valid during the call.
#pragma once

extern "C"
{
    bool VmInit(const char* configFilePath, const char* persistentDataPath);
    void VmSetDeviceModel(const char* value);
    void VmSetDeviceSystem(const char* value);
    void VmSetClientVersion(const char* value);
    void VmSetHostName(const char* value);
    void VmSetModuleName(const char* value);
    bool VmLogStepLogReport(const char* stepCode, const char* extra1, const char* extra2);
}
