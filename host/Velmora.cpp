// The telemetry wrapper over the reporter's "Vm" entries.
#include "host/Velmora.h"

#include "platform/services/VelmoraExports.h"

#include <cstring>

namespace VM
{

// Copies the bytes as they stand, with no conversion, so the caller's text must already be UTF-8.
// The result holds at least the closing zero, so data() gives a usable pointer even for null:
// "abc" makes 4 bytes, null makes 1.
std::vector<char> Velmora::ToZeroEndUTF8Bytes(const char* text)
{
    std::vector<char> bytes;
    if (text != nullptr)
        bytes.assign(text, text + std::strlen(text));
    bytes.push_back('\0');
    return bytes;
}

bool Velmora::Init(const std::string& configFilePath, const std::string& persistentDataPath)
{
    // Both buffers are temporaries that live until the end of this statement, so the pointers hold
    // just for the duration of the call.
    return VmInit(ToZeroEndUTF8Bytes(configFilePath.c_str()).data(),
                  ToZeroEndUTF8Bytes(persistentDataPath.c_str()).data());
}

void Velmora::SetDeviceModel(const std::string& value)
{
    VmSetDeviceModel(ToZeroEndUTF8Bytes(value.c_str()).data());
}

void Velmora::SetDeviceSystem(const std::string& value)
{
    VmSetDeviceSystem(ToZeroEndUTF8Bytes(value.c_str()).data());
}

void Velmora::SetClientVersion(const std::string& value)
{
    VmSetClientVersion(ToZeroEndUTF8Bytes(value.c_str()).data());
}

void Velmora::SetHostName(const std::string& value)
{
    VmSetHostName(ToZeroEndUTF8Bytes(value.c_str()).data());
}

void Velmora::SetModuleName(const std::string& value)
{
    VmSetModuleName(ToZeroEndUTF8Bytes(value.c_str()).data());
}

bool Velmora::LogStepLogReport(const char* stepCode, const char* extra1, const char* extra2)
{
    // With stepCode "20240" and two null extras, the entry gets a 6-byte buffer and two buffers of
    // a single zero.
    return VmLogStepLogReport(ToZeroEndUTF8Bytes(stepCode).data(), ToZeroEndUTF8Bytes(extra1).data(),
                              ToZeroEndUTF8Bytes(extra2).data());
}

} // namespace VM
