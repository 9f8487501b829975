// Velmora: the static wrapper over the telemetry reporter of the native
// companion library (its entries begin with "Vm"), and VelmoraLog, the step
// codes of the start-up, update and downloads and the report of one
// download. Texts cross as zero-terminated UTF-8; a null text is sent as
// the empty text. Results are ignored by every caller. Callable from any
// thread: the wrapper keeps no state, VelmoraLog keeps its update id under a
// lock.
//
// Sizes and durations keep their 32-bit entries but are held at the 32-bit
// bounds instead of wrapping, and a probe is asked only for a host name or
// address literal (letters, digits, ".", "-", ":", "[", "]", not starting
// with "-"): a host taken from a server's URL reaches the reporter as one
// checked argument.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace VM
{

class Velmora
{
public:
    static constexpr const char* DllName = "OrvelMobile";

    enum class LogLevel
    {
        Info = 1,
        Warn = 2,
        Error = 3,
        None = 4,
    };

    enum class Platform
    {
        iOS_JailBreak = 1,
        iOS = 2,
        Android = 3,
        PC = 4,
    };

    static bool Init(const std::string& configFilePath, const std::string& persistentDataPath);
    static bool DeInit();

    static void SetProjectId(std::int32_t value);
    static void SetServerId(std::int32_t value);
    static void SetPlatform(Platform value);
    static void SetChannel(std::int32_t value);
    static void SetSubChannel(std::int32_t value);
    static void SetRoleLevel(std::int32_t value);
    static void SetDeviceId(const std::string& value);
    static void SetDeviceModel(const std::string& value);
    static void SetDeviceSystem(const std::string& value);
    static void SetMacAddress(const std::string& value);
    static void SetNetworkType(const std::string& value);
    static void SetResolution(const std::string& value);
    static void SetClientVersion(const std::string& value);
    static void SetUserId(const std::string& value);
    static void SetRoleId(const std::string& value);
    static void SetISP(const std::string& value);
    static void SetIPAddress(const std::string& value);
    static void SetTimeZone(const std::string& value);
    static void SetHostName(const std::string& value);
    static void SetModuleName(const std::string& value);
    static void SetLogLevel(LogLevel loglevel);

    // A copy of the reporter's device id.
    static std::string GetDeviceId();

    // Null extras are sent as empty texts.
    static bool LogStepLogReport(const char* stepCode, const char* extra1, const char* extra2);
    // Sends nothing.
    static bool LogDeviceActive(const char* /*stepCode*/, const char* /*extra1*/, const char* /*extra2*/)
    {
        return true;
    }
    static bool LogGameUpdate(const char* updateid, const char* updateurl, const char* filename,
                              std::int32_t filesize, std::int32_t downloadtime, std::int32_t downloadsize,
                              std::int32_t updatestatus, const char* updateversion, const char* updateip,
                              const char* updatemessage, const char* userid, const char* roleid,
                              const char* extra);
    static bool LogFrameRate(const char* mapid, const char* quality, float framerate, const char* extra);
    static bool LogTDDeviceId(const char* tdid, const char* extra);
    static bool LogAdDeviceId(const char* adid, const char* extra);
    // The probes (timeouts in milliseconds): -1 without asking the reporter
    // when host is no host name or address literal (IsProbeHost).
    static std::int32_t LogPing(const std::string& host, std::int32_t count, std::int32_t timeout);
    static std::int32_t LogTcpPing(const std::string& host, std::int32_t port, std::int32_t timeout);
    static std::int32_t LogTracert(const std::string& host, std::int32_t timeout);
    static std::int32_t GetProgress(std::int32_t taskid, std::int32_t& result);
    static bool Log(const char* msg, LogLevel loglevel);
    static bool LogWarn(const char* msg);
    static bool LogError(const char* msg);

    // Whether host may be handed to a probe.
    static bool IsProbeHost(std::string_view host);

    // The UTF-8 bytes of text and one zero byte; null gives the single zero.
    static std::vector<char> ToZeroEndUTF8Bytes(const char* text);
};

// The step codes and the download report.
class VelmoraLog
{
public:
    static constexpr const char* STEP_DEVICE_ACTIVE = "1";
    static constexpr const char* STEP_GAME_AWAKE = "20210";
    static constexpr const char* STEP_GAME_PLAY_TITLE_VIDEO = "20220";
    static constexpr const char* STEP_DIR_CONNECTED = "20231";
    static constexpr const char* STEP_DIR_CONNECT_TIMEOUT = "20232";
    static constexpr const char* STEP_RESOURCE_UPDATE_BEGIN = "20233";
    static constexpr const char* STEP_RESOURCE_UPDATE_END = "20234";
    static constexpr const char* STR_GAME_INIT = "20240";
    static constexpr const char* STR_GAME_INIT_1 = "20241";
    static constexpr const char* STR_GAME_INIT_2 = "20242";
    static constexpr const char* STR_GAME_INIT_3 = "20243";
    static constexpr const char* STR_GAME_INIT_4 = "20244";
    static constexpr const char* STEP_OBB_UPDATE_BEGIN = "30100";
    static constexpr const char* STEP_OBB_IS_READY = "30101";
    static constexpr const char* STEP_OBB_FILE_EXISTS = "30102";
    static constexpr const char* STEP_OBB_FILE_VERIFY = "30103";
    static constexpr const char* STEP_OBB_DOWNLOAD_BEGIN = "30110";
    static constexpr const char* STEP_OBB_DOWNLOAD_END = "30111";
    static constexpr const char* STEP_OBB_UPDATE_END = "30105";
    static constexpr const char* STEP_PATCH_DOWNLOAD_BEGIN = "30210";
    static constexpr const char* STEP_PATCH_DOWNLOAD_END = "30211";

    using DateTime = std::chrono::system_clock::time_point;

    // The one update id of the process: the reporter's device id, the
    // millisecond part of the local time and a random number from 10000 to
    // 99998, made at the first call.
    static std::string AllocUpdateId();
    // Splits url after its first ":" and the "/" that follow: the host up to
    // the next "/", the file name after the last "/". Missing parts are
    // empty.
    static void ParseHostAndFileName(std::string_view url, std::string& hostname, std::string& filename);
    // Reports one download attempt, then pings its host (5 probes after a
    // success, 30 after a failure) and traces the route.
    static void LogGameUpdate(const std::string& url, std::int64_t filesize, std::int64_t downloadsize,
                              DateTime begin, DateTime end, bool success, const std::string& ipaddress,
                              const std::string& error);
    // "yyyy-MM-dd HH:mm:ss.fff" in local time.
    static std::string FormatDateTime(DateTime time);

private:
    static inline std::mutex s_updateIdLock;
    static inline std::string updateId;
};

} // namespace VM
