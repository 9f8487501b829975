// The telemetry wrapper over the reporter's "Vm" entries and the download
// report.
#include "update/Velmora.h"

#include "platform/engine/EngineLog.h"
#include "platform/services/VelmoraExports.h"
#include "update/Patcher.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <limits>
#include <random>

namespace VM
{

namespace
{

// Zero-terminated copies of the texts of one call.
struct Text
{
    // As a temporary in a call's arguments, the copy lives until the whole call expression ends.
    // The pointer from get is valid just that long and must not be stored.
    explicit Text(const char* text) : bytes(Velmora::ToZeroEndUTF8Bytes(text)) {}
    // Going through c_str means that a string with a zero byte inside is cut at that byte.
    explicit Text(const std::string& text) : Text(text.c_str()) {}
    const char* get() const { return bytes.data(); }
    std::vector<char> bytes;
};

// Clamping comes before the cast, so 5,000,000,000 becomes 2,147,483,647 instead of wrapping to an
// unrelated number.
std::int32_t Saturate32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// True means refused: the warning is already logged and the caller returns -1 without reaching the
// reporter.
bool RefuseProbe(const std::string& host)
{
    if (Velmora::IsProbeHost(host))
        return false;
    Ostrel::EngineLog::LogWarning("Velmora: no probe of the host \"" + host + "\"");
    return true;
}

} // namespace

std::vector<char> Velmora::ToZeroEndUTF8Bytes(const char* text)
{
    std::vector<char> bytes;
    if (text != nullptr)
        bytes.assign(text, text + std::strlen(text));
    // Added even for null, so the vector is never empty and its data can always be read as a C
    // string.
    bytes.push_back('\0');
    return bytes;
}

// An empty host is refused, which also covers a URL from which ParseHostAndFileName could take
// none. Colons and brackets are let through for IPv6 literals; a space, "@", "%" or "_" makes the
// host unfit.
bool Velmora::IsProbeHost(std::string_view host)
{
    constexpr std::size_t MaxHostLength = 253;
    if (host.empty() || host.size() > MaxHostLength || host.front() == '-')
        return false;
    return std::all_of(host.begin(), host.end(),
                       [](char c)
                       {
                           // Plain ranges are compared instead of calling isalnum, so the locale
                           // has no say and bytes above 127 are simply refused.
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                  (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' || c == '[' ||
                                  c == ']';
                       });
}

bool Velmora::Init(const std::string& configFilePath, const std::string& persistentDataPath)
{
    return VmInit(Text(configFilePath).get(), Text(persistentDataPath).get());
}

bool Velmora::DeInit()
{
    return VmDeInit();
}

// This and the setters below keep nothing here. Numbers go straight to the reporter, while texts
// go through a Text copy that is gone once the call returns.
void Velmora::SetProjectId(std::int32_t value)
{
    VmSetProjectId(value);
}

void Velmora::SetServerId(std::int32_t value)
{
    VmSetServerId(value);
}

void Velmora::SetPlatform(Platform value)
{
    // The enumerator's number is what the reporter receives, so renumbering Platform would change
    // the reported value. The same holds for LogLevel.
    VmSetPlatform(static_cast<std::int32_t>(value));
}

void Velmora::SetChannel(std::int32_t value)
{
    VmSetChannel(value);
}

void Velmora::SetSubChannel(std::int32_t value)
{
    VmSetSubChannel(value);
}

void Velmora::SetRoleLevel(std::int32_t value)
{
    VmSetRoleLevel(value);
}

void Velmora::SetDeviceId(const std::string& value)
{
    VmSetDeviceId(Text(value).get());
}

void Velmora::SetDeviceModel(const std::string& value)
{
    VmSetDeviceModel(Text(value).get());
}

void Velmora::SetDeviceSystem(const std::string& value)
{
    VmSetDeviceSystem(Text(value).get());
}

void Velmora::SetMacAddress(const std::string& value)
{
    VmSetMacAddress(Text(value).get());
}

void Velmora::SetNetworkType(const std::string& value)
{
    VmSetNetworkType(Text(value).get());
}

void Velmora::SetResolution(const std::string& value)
{
    VmSetResolution(Text(value).get());
}

void Velmora::SetClientVersion(const std::string& value)
{
    VmSetClientVersion(Text(value).get());
}

void Velmora::SetUserId(const std::string& value)
{
    VmSetUserId(Text(value).get());
}

void Velmora::SetRoleId(const std::string& value)
{
    VmSetRoleId(Text(value).get());
}

void Velmora::SetISP(const std::string& value)
{
    VmSetISP(Text(value).get());
}

void Velmora::SetIPAddress(const std::string& value)
{
    VmSetIPAddress(Text(value).get());
}

void Velmora::SetTimeZone(const std::string& value)
{
    VmSetTimeZone(Text(value).get());
}

void Velmora::SetHostName(const std::string& value)
{
    VmSetHostName(Text(value).get());
}

void Velmora::SetModuleName(const std::string& value)
{
    VmSetModuleName(Text(value).get());
}

void Velmora::SetLogLevel(LogLevel loglevel)
{
    VmSetLogLevel(static_cast<std::int32_t>(loglevel));
}

std::string Velmora::GetDeviceId()
{
    const char* id = VmGetDeviceId();
    // Building a std::string from a null pointer is undefined, so null becomes the empty text
    // here.
    return id != nullptr ? std::string(id) : std::string();
}

bool Velmora::LogStepLogReport(const char* stepCode, const char* extra1, const char* extra2)
{
    return VmLogStepLogReport(Text(stepCode).get(), Text(extra1).get(), Text(extra2).get());
}

// The sizes and the time are already 32-bit here; VelmoraLog::LogGameUpdate narrows its 64-bit
// values before calling. Any text may be null.
bool Velmora::LogGameUpdate(const char* updateid, const char* updateurl, const char* filename,
                            std::int32_t filesize, std::int32_t downloadtime, std::int32_t downloadsize,
                            std::int32_t updatestatus, const char* updateversion, const char* updateip,
                            const char* updatemessage, const char* userid, const char* roleid,
                            const char* extra)
{
    return VmLogGameUpdate(Text(updateid).get(), Text(updateurl).get(), Text(filename).get(), filesize,
                           downloadtime, downloadsize, updatestatus, Text(updateversion).get(),
                           Text(updateip).get(), Text(updatemessage).get(), Text(userid).get(),
                           Text(roleid).get(), Text(extra).get());
}

bool Velmora::LogFrameRate(const char* mapid, const char* quality, float framerate, const char* extra)
{
    return VmLogFrameRate(Text(mapid).get(), Text(quality).get(), framerate, Text(extra).get());
}

bool Velmora::LogTDDeviceId(const char* tdid, const char* extra)
{
    return VmLogTDDeviceId(Text(tdid).get(), Text(extra).get());
}

bool Velmora::LogAdDeviceId(const char* adid, const char* extra)
{
    return VmLogAdDeviceId(Text(adid).get(), Text(extra).get());
}

std::int32_t Velmora::LogPing(const std::string& host, std::int32_t count, std::int32_t timeout)
{
    // The check comes before the reporter is called; the other two probes follow the same pattern.
    if (RefuseProbe(host))
        return -1;
    return VmLogPing(Text(host).get(), count, timeout);
}

std::int32_t Velmora::LogTcpPing(const std::string& host, std::int32_t port, std::int32_t timeout)
{
    if (RefuseProbe(host))
        return -1;
    return VmLogTcpPing(Text(host).get(), port, timeout);
}

std::int32_t Velmora::LogTracert(const std::string& host, std::int32_t timeout)
{
    if (RefuseProbe(host))
        return -1;
    return VmLogTracert(Text(host).get(), timeout);
}

std::int32_t Velmora::GetProgress(std::int32_t taskid, std::int32_t& result)
{
    // The reference is passed on as an address, so the reporter always gets a valid place for the
    // result.
    return VmGetProgress(taskid, &result);
}

bool Velmora::Log(const char* msg, LogLevel loglevel)
{
    return VmLog(Text(msg).get(), static_cast<std::int32_t>(loglevel));
}

bool Velmora::LogWarn(const char* msg)
{
    return VmLogWarn(Text(msg).get());
}

bool Velmora::LogError(const char* msg)
{
    return VmLogError(Text(msg).get());
}

// The lock covers both the test and the creation, so downloads reporting at the same moment share
// one id. With device id "abc", a clock at 1700000000123 ms and the random number 54321, the id is
// "abc12354321".
std::string VelmoraLog::AllocUpdateId()
{
    std::lock_guard guard(s_updateIdLock);
    // The id is never empty once made, even without a device id, because the two numbers remain. A
    // device id set later doesn't change it.
    if (updateId.empty())
    {
        const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
        // Only the part below one second is used, and without padding: 7 ms adds "7", not "007".
        const auto millisecond =
            std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000;
        std::random_device seed;
        std::mt19937 random(seed());
        std::uniform_int_distribution<int> number(10000, 99998);
        updateId = Velmora::GetDeviceId() + std::to_string(millisecond) + std::to_string(number(random));
    }
    return updateId;
}

void VelmoraLog::ParseHostAndFileName(std::string_view url, std::string& hostname, std::string& filename)
{
    // Cleared first, so that each early return leaves empty results and not what the caller's
    // strings held before.
    hostname.clear();
    filename.clear();
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos)
        return;
    // Skips however many slashes follow the colon. When nothing else follows, both results stay
    // empty.
    const std::size_t start = url.find_first_not_of('/', colon + 1);
    if (start == std::string_view::npos)
        return;
    const std::size_t slash = url.find('/', start);
    if (slash == std::string_view::npos)
    {
        hostname = url.substr(start);
        return;
    }
    hostname = url.substr(start, slash - start);
    // A slash was found above, so rfind cannot fail. A URL that ends in a slash gives an empty
    // file name.
    filename = url.substr(url.rfind('/') + 1);
}

std::string VelmoraLog::FormatDateTime(DateTime time)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    // localtime_r fills the caller's own struct, whereas localtime shares one buffer between
    // calls, which wouldn't suit reports from several threads.
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    auto millisecond =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() % 1000;
    // The remainder is negative for times before 1970; -250 becomes 750, which keeps the fraction
    // within three digits.
    if (millisecond < 0)
        millisecond += 1000;
    char fraction[8];
    // Padded to three digits, so 7 ms reads ".007" and not ".7".
    std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(millisecond));
    return std::string(text) + fraction;
}

// The report is sent before the probes. All texts passed on are locals or parameters that outlive
// the call, so their c_str pointers stay valid.
void VelmoraLog::LogGameUpdate(const std::string& url, std::int64_t filesize, std::int64_t downloadsize,
                               DateTime begin, DateTime end, bool success, const std::string& ipaddress,
                               const std::string& error)
{
    std::string host;
    std::string fileName;
    ParseHostAndFileName(url, host, fileName);
    const std::int64_t duration = std::chrono::duration_cast<std::chrono::milliseconds>(end - begin).count();
    const std::string updateVersion = PatcherSpace::Patcher::instance().getServerVersion().ToString();
    std::string extra;
    // A clock set back during the download can make the duration zero or negative. It is then sent
    // as 1, and this text carries both times and the real value, such as -20.
    if (duration <= 0)
        extra = FormatDateTime(begin) + ", " + FormatDateTime(end) + ", " + std::to_string(duration);
    const std::string id = AllocUpdateId();
    // A file size below 1 is sent as 0, and the status is 0 for success and 1 for failure. The
    // user and role ids are null and so arrive as empty texts.
    Velmora::LogGameUpdate(id.c_str(), url.c_str(), fileName.c_str(), filesize < 1 ? 0 : Saturate32(filesize),
                           duration < 1 ? 1 : Saturate32(duration), Saturate32(downloadsize), success ? 0 : 1,
                           updateVersion.c_str(), ipaddress.c_str(), error.c_str(), nullptr, nullptr,
                           duration <= 0 ? extra.c_str() : nullptr);
    // When the URL gave no fit host, this call and the next each log a warning and return -1,
    // while the report above has already been sent.
    Velmora::LogPing(host, success ? 5 : 30, 3000);
    Velmora::LogTracert(host, 3000);
}

} // namespace VM
