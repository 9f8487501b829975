// Velmora: the static wrapper over the telemetry reporter of the native
// companion library (its entries begin with "Vm"), and VelmoraLog, the step
// codes the start-up reports. Texts cross as zero-terminated UTF-8; a null
// text is sent as the empty text. Results are ignored by every caller.
#pragma once

#include <string>
#include <vector>

namespace VM
{

class Velmora
{
public:
    static constexpr const char* DllName = "OrvelMobile";

    static bool Init(const std::string& configFilePath, const std::string& persistentDataPath);
    static void SetDeviceModel(const std::string& value);
    static void SetDeviceSystem(const std::string& value);
    static void SetClientVersion(const std::string& value);
    static void SetHostName(const std::string& value);
    static void SetModuleName(const std::string& value);
    // Null extras are sent as empty texts.
    static bool LogStepLogReport(const char* stepCode, const char* extra1, const char* extra2);
    // Sends nothing.
    static bool LogDeviceActive(const char* /*stepCode*/, const char* /*extra1*/, const char* /*extra2*/)
    {
        return true;
    }

    // The UTF-8 bytes of text and one zero byte; null gives the single zero.
    static std::vector<char> ToZeroEndUTF8Bytes(const char* text);
};

// The step codes of the start-up.
class VelmoraLog
{
public:
    static constexpr const char* STEP_DEVICE_ACTIVE = "1";
    static constexpr const char* STEP_GAME_AWAKE = "20210";
    static constexpr const char* STEP_GAME_PLAY_TITLE_VIDEO = "20220";
    static constexpr const char* STR_GAME_INIT = "20240";
    static constexpr const char* STR_GAME_INIT_1 = "20241";
    static constexpr const char* STR_GAME_INIT_2 = "20242";
    static constexpr const char* STR_GAME_INIT_3 = "20243";
    static constexpr const char* STR_GAME_INIT_4 = "20244";
};

} // namespace VM
