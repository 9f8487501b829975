// The native runtime hooks.
#include "host/ANativeRuntime.h"

#include "host/KTDebug.h"
#include "platform/engine/Application.h"
#include "platform/engine/EngineLog.h"
#include "platform/services/NativeRuntimeExports.h"
#include "resources/AFileWrapper.h"

#include <bit>
#include <cstring>
#include <filesystem>
#include <iconv.h>
#include <memory>
#include <string>
#include <system_error>

namespace
{

bool IsSuppressLog()
{
    // Without a KTDebug instance nothing is suppressed, so messages that arrive before it exists
    // still reach the log.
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

// The byte order is spelled out because plain "UTF-16" may make iconv write or expect a byte order
// mark, which would count as an extra unit. On a little-endian machine 'A' is the bytes 41 00.
constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

std::string CodePageEncoding(int codePage)
{
    // The number is not checked here: 1252 gives "CP1252", and a name iconv does not know makes
    // iconv_open fail in Convert.
    return codePage == 936 ? "UTF-8" : "CP" + std::to_string(codePage);
}

// The bytes of input converted from one encoding to another; nothing when
// the encoding is unknown or the input does not convert.
bool Convert(const char* to, const char* from, const char* input, std::size_t inputBytes, std::string& output)
{
    const iconv_t cd = iconv_open(to, from);
    // iconv_open reports failure as -1, not as null, so this test must come before the handle goes
    // to the closer.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::unique_ptr<void, int (*)(iconv_t)> closer(cd, &iconv_close);
    // Four output bytes per input byte plus 16 spare: 6 input bytes get 40. There is no retry with
    // a larger buffer, so running out of room would count as a failed conversion.
    output.assign(inputBytes * 4 + 16, '\0');
    char* in = const_cast<char*>(input);
    std::size_t inLeft = inputBytes;
    char* out = output.data();
    std::size_t outLeft = output.size();
    // The second call, with null input, writes any closing shift sequence a stateful encoding
    // needs. Input cut off inside a character, such as half a surrogate pair, already fails in the
    // first call.
    if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) ||
        iconv(cd, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1))
        return false;
    // Cuts off the unused tail: three ASCII characters from UTF-16 leave 37 of the 40 bytes, so
    // the result is 3 bytes long.
    output.resize(output.size() - outLeft);
    return true;
}

// Copies the converted result of unitSize-byte units, or answers its length.
int Deliver(const std::string& result, std::size_t unitSize, void* outBuffer, int outSize)
{
    const int units = static_cast<int>(result.size() / unitSize);
    // The length query is answered before the size check, so a caller may pass a null buffer with
    // outSize 0.
    if (outBuffer == nullptr)
        return units;
    if (units > outSize)
        return -1;
    std::memcpy(outBuffer, result.data(), result.size());
    return units;
}

} // namespace

void ANativeRuntime::Init()
{
    // The stand-in's application data is a folder rather than a package.
    const std::string& dataPath = Ostrel::Application::DataPath();
    std::error_code error;
    // A path that cannot be examined counts as not being a folder and goes to the package layer,
    // without an exception.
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
    // The cast turns -1 into a huge value, so one comparison rejects both ends. Without it,
    // unknown types would reach the default branch and be logged as errors.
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
    // The suppress switch is not asked here, so exceptions are logged even while it is on.
    Ostrel::EngineLog::LogError(log != nullptr ? log : "<log is null>");
}

// The leading :: selects the global native function; without it the member would call itself
// endlessly. The two wrappers below depend on it in the same way.
void ANativeRuntime::exp_setup_luastate(lua_State* L)
{
    ::exp_setup_luastate(L);
}

void ANativeRuntime::exp_clear_luastate()
{
    ::exp_clear_luastate();
}

void ANativeRuntime::exp_crash()
{
    ::exp_crash();
}

int ANativeRuntime::WcsToMbsConverter(int codePage, const char16_t* inStr, int inLen, char* outBuffer,
                                      int outSize)
{
    std::string result;
    // The sign tests come first because a negative length would become a huge size_t. A negative
    // outSize is refused even for a length query, while null input with length 0 is valid and
    // gives 0.
    if (inLen < 0 || outSize < 0 || (inStr == nullptr && inLen > 0) ||
        !Convert(CodePageEncoding(codePage).c_str(), kUtf16, reinterpret_cast<const char*>(inStr),
                 static_cast<std::size_t>(inLen) * sizeof(char16_t), result))
        return -1;
    return Deliver(result, 1, outBuffer, outSize);
}

int ANativeRuntime::MbsToWcsConverter(int codePage, const char* inStr, int inLen, char16_t* outBuffer,
                                      int outSize)
{
    std::string result;
    if (inLen < 0 || outSize < 0 || (inStr == nullptr && inLen > 0) ||
        !Convert(kUtf16, CodePageEncoding(codePage).c_str(), inStr, static_cast<std::size_t>(inLen), result))
        return -1;
    // Lengths are counted in char16_t here, not bytes: with code page 936, a four-byte UTF-8
    // character becomes a surrogate pair and returns 2.
    return Deliver(result, sizeof(char16_t), outBuffer, outSize);
}
