// The recording telemetry reporter.
#include "platform/services/VelmoraExports.h"

#include "platform/services/ServiceRecorder.h"

#include <string>
#include <vector>

namespace
{

// Turns each exported telemetry call into one ServiceRecorder entry and returns a fixed answer. An
// entry passes its name and arguments to RecordEntry, which converts each argument to text with
// the matching Arg overload and stores the result under kService. No values are kept here between
// calls, so the setters influence no later entry and the order of calls matters only for the order
// of the record.
constexpr const char* kService = "Velmora";
constexpr const char* kDeviceId = "standin-device";

// The null check is needed because building a std::string from a null pointer is undefined. A null
// is recorded as "<null>", so it stays distinct from an empty text.
std::string Arg(const char* text)
{
    return text != nullptr ? text : "<null>";
}

std::string Arg(std::int32_t value)
{
    return std::to_string(value);
}

// std::to_string writes a float with six decimals, so 59.5 is recorded as "59.500000"; a test must
// compare against that form.
std::string Arg(float value)
{
    return std::to_string(value);
}

// The braced list evaluates the Arg calls from left to right, so the recorded arguments keep the
// order of the call; with no arguments the list is empty. The Arg overloads must be declared above
// this template, since for built-in types and pointers to them a later overload would not be
// found.
template <class... Args> void RecordEntry(const char* name, Args... args)
{
    ServiceRecorder::Record(kService, name, std::vector<std::string>{Arg(args)...});
}

} // namespace

extern "C"
{
    bool VmInit(const char* configFilePath, const char* persistentDataPath)
    {
        RecordEntry("VmInit", configFilePath, persistentDataPath);
        return true;
    }
    bool VmDeInit()
    {
        // There is no initialised flag to clear: entries called before VmInit or after this one
        // are recorded and answered in the same way.
        RecordEntry("VmDeInit");
        return true;
    }

    void VmSetProjectId(std::int32_t value)
    {
        RecordEntry("VmSetProjectId", value);
    }
    void VmSetServerId(std::int32_t value)
    {
        RecordEntry("VmSetServerId", value);
    }
    void VmSetPlatform(std::int32_t value)
    {
        RecordEntry("VmSetPlatform", value);
    }
    void VmSetChannel(std::int32_t value)
    {
        RecordEntry("VmSetChannel", value);
    }
    void VmSetSubChannel(std::int32_t value)
    {
        RecordEntry("VmSetSubChannel", value);
    }
    void VmSetRoleLevel(std::int32_t value)
    {
        RecordEntry("VmSetRoleLevel", value);
    }
    void VmSetDeviceId(const char* value)
    {
        // The value goes into the record only; VmGetDeviceId keeps returning kDeviceId whatever is
        // set here.
        RecordEntry("VmSetDeviceId", value);
    }
    void VmSetDeviceModel(const char* value)
    {
        RecordEntry("VmSetDeviceModel", value);
    }
    void VmSetDeviceSystem(const char* value)
    {
        RecordEntry("VmSetDeviceSystem", value);
    }
    void VmSetMacAddress(const char* value)
    {
        RecordEntry("VmSetMacAddress", value);
    }
    void VmSetNetworkType(const char* value)
    {
        RecordEntry("VmSetNetworkType", value);
    }
    void VmSetResolution(const char* value)
    {
        RecordEntry("VmSetResolution", value);
    }
    void VmSetClientVersion(const char* value)
    {
        RecordEntry("VmSetClientVersion", value);
    }
    void VmSetUserId(const char* value)
    {
        RecordEntry("VmSetUserId", value);
    }
    void VmSetRoleId(const char* value)
    {
        RecordEntry("VmSetRoleId", value);
    }
    void VmSetISP(const char* value)
    {
        RecordEntry("VmSetISP", value);
    }
    void VmSetIPAddress(const char* value)
    {
        RecordEntry("VmSetIPAddress", value);
    }
    void VmSetTimeZone(const char* value)
    {
        RecordEntry("VmSetTimeZone", value);
    }
    void VmSetHostName(const char* value)
    {
        RecordEntry("VmSetHostName", value);
    }
    void VmSetModuleName(const char* value)
    {
        RecordEntry("VmSetModuleName", value);
    }
    void VmSetLogLevel(std::int32_t loglevel)
    {
        RecordEntry("VmSetLogLevel", loglevel);
    }

    const char* VmGetDeviceId()
    {
        RecordEntry("VmGetDeviceId");
        // Points at a string literal, which lives as long as the program, so the caller may keep
        // the pointer and must not free it.
        return kDeviceId;
    }

    bool VmLogDeviceActive(const char* stepCode, const char* extra1, const char* extra2)
    {
        RecordEntry("VmLogDeviceActive", stepCode, extra1, extra2);
        return true;
    }
    bool VmLogStepLogReport(const char* stepCode, const char* extra1, const char* extra2)
    {
        RecordEntry("VmLogStepLogReport", stepCode, extra1, extra2);
        return true;
    }
    bool VmLogGameUpdate(const char* updateid, const char* updateurl, const char* filename,
                         std::int32_t filesize, std::int32_t downloadtime, std::int32_t downloadsize,
                         std::int32_t updatestatus, const char* updateversion, const char* updateip,
                         const char* updatemessage, const char* userid, const char* roleid, const char* extra)
    {
        // The arguments are passed in the order of the signature, and readers find them by
        // position: thirteen in all, with filesize at index 3, updatestatus at 6 and extra at 12.
        RecordEntry("VmLogGameUpdate", updateid, updateurl, filename, filesize, downloadtime, downloadsize,
                    updatestatus, updateversion, updateip, updatemessage, userid, roleid, extra);
        return true;
    }
    bool VmLogFrameRate(const char* mapid, const char* quality, float framerate, const char* extra)
    {
        RecordEntry("VmLogFrameRate", mapid, quality, framerate, extra);
        return true;
    }
    bool VmLogTDDeviceId(const char* tdid, const char* extra)
    {
        RecordEntry("VmLogTDDeviceId", tdid, extra);
        return true;
    }
    bool VmLogAdDeviceId(const char* adid, const char* extra)
    {
        RecordEntry("VmLogAdDeviceId", adid, extra);
        return true;
    }
    std::int32_t VmLogPing(const char* host, std::int32_t count, std::int32_t timeout)
    {
        RecordEntry("VmLogPing", host, count, timeout);
        // Returns at once without waiting for the timeout; host, count and timeout are only
        // recorded.
        return 0;
    }
    std::int32_t VmLogTcpPing(const char* host, std::int32_t port, std::int32_t timeout)
    {
        RecordEntry("VmLogTcpPing", host, port, timeout);
        return 0;
    }
    std::int32_t VmLogTracert(const char* host, std::int32_t timeout)
    {
        RecordEntry("VmLogTracert", host, timeout);
        return 0;
    }
    std::int32_t VmGetProgress(std::int32_t taskid, std::int32_t* result)
    {
        // Only taskid is recorded, since result is an output. The id is not checked against any
        // earlier call.
        RecordEntry("VmGetProgress", taskid);
        // The pointer may be null. Otherwise the first query already reports 100, so a caller that
        // polls until completion stops there.
        if (result != nullptr)
            *result = 100;
        return 0;
    }
    bool VmLog(const char* msg, std::int32_t loglevel)
    {
        // The level is recorded, not used as a filter: a message is kept whatever VmSetLogLevel
        // was given.
        RecordEntry("VmLog", msg, loglevel);
        return true;
    }
    bool VmLogWarn(const char* msg)
    {
        RecordEntry("VmLogWarn", msg);
        return true;
    }
    bool VmLogError(const char* msg)
    {
        RecordEntry("VmLogError", msg);
        return true;
    }
}
