// The telemetry reporter's exported entries of the native companion library.
// The stand-in reports nothing anywhere and probes no host: it records each
// call (service "Velmora", the entry's name, its texts and numbers as
// decimal text) and answers success (0 for the integer results). Texts are
// zero-terminated UTF-8, valid during the call. Callable from any thread.
#pragma once

#include <cstdint>

extern "C"
{
    bool VmInit(const char* configFilePath, const char* persistentDataPath);
    bool VmDeInit();

    void VmSetProjectId(std::int32_t value);
    void VmSetServerId(std::int32_t value);
    void VmSetPlatform(std::int32_t value);
    void VmSetChannel(std::int32_t value);
    void VmSetSubChannel(std::int32_t value);
    void VmSetRoleLevel(std::int32_t value);
    void VmSetDeviceId(const char* value);
    void VmSetDeviceModel(const char* value);
    void VmSetDeviceSystem(const char* value);
    void VmSetMacAddress(const char* value);
    void VmSetNetworkType(const char* value);
    void VmSetResolution(const char* value);
    void VmSetClientVersion(const char* value);
    void VmSetUserId(const char* value);
    void VmSetRoleId(const char* value);
    void VmSetISP(const char* value);
    void VmSetIPAddress(const char* value);
    void VmSetTimeZone(const char* value);
    void VmSetHostName(const char* value);
    void VmSetModuleName(const char* value);
    void VmSetLogLevel(std::int32_t loglevel);

    // The reporter's own device id; the text stays owned by the library.
    const char* VmGetDeviceId();

    bool VmLogDeviceActive(const char* stepCode, const char* extra1, const char* extra2);
    bool VmLogStepLogReport(const char* stepCode, const char* extra1, const char* extra2);
    bool VmLogGameUpdate(const char* updateid, const char* updateurl, const char* filename,
                         std::int32_t filesize, std::int32_t downloadtime, std::int32_t downloadsize,
                         std::int32_t updatestatus, const char* updateversion, const char* updateip,
                         const char* updatemessage, const char* userid, const char* roleid,
                         const char* extra);
    bool VmLogFrameRate(const char* mapid, const char* quality, float framerate, const char* extra);
    bool VmLogTDDeviceId(const char* tdid, const char* extra);
    bool VmLogAdDeviceId(const char* adid, const char* extra);
    std::int32_t VmLogPing(const char* host, std::int32_t count, std::int32_t timeout);
    std::int32_t VmLogTcpPing(const char* host, std::int32_t port, std::int32_t timeout);
    std::int32_t VmLogTracert(const char* host, std::int32_t timeout);
    // Writes 100 (per cent) into result.
    std::int32_t VmGetProgress(std::int32_t taskid, std::int32_t* result);
    bool VmLog(const char* msg, std::int32_t loglevel);
    bool VmLogWarn(const char* msg);
    bool VmLogError(const char* msg);
}
