// Reading of streaming-asset texts with the on-disk override folder.
#include "resources/StreamingAssetHelper.h"

#include "luabridge/LuaBind.h"
#include "platform/engine/Application.h"
#include "resources/TextDecoding.h"
#include "util/PathCombine.h"

#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <string_view>
#include <system_error>

namespace
{

// The bytes of the file, or none when it cannot be opened or read. A folder
// opens as a stream but fails its first read, which the stream buffer
// reports by throwing.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    try
    {
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad())
            return std::nullopt;
        return bytes;
    }
    catch (const std::ios_base::failure&)
    {
        return std::nullopt;
    }
}

// ReadFileText for Lua: nil when the file cannot be read.
KTString ReadFileTextForLua(const std::string& relativePath)
{
    std::optional<std::string> text = StreamingAssetHelper::ReadFileText(relativePath);
    return text ? MakeKTString(*text) : nullptr;
}

std::string DecodeText(std::string_view bytes)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (bytes.starts_with(kByteOrderMark))
        bytes.remove_prefix(kByteOrderMark.size());
    return TextDecoding::DecodeUtf8(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

} // namespace

std::optional<std::string> StreamingAssetHelper::ReadFileText(const std::string& relativePath)
{
    const std::optional<std::string> bytes = ReadWholeFile(FilePath(relativePath));
    if (!bytes)
        return std::nullopt;
    return DecodeText(*bytes);
}

std::string StreamingAssetHelper::FilePath(const std::string& relativePath)
{
    if (!m_debugDir.empty())
    {
        std::string overridePath = PathCombine(m_debugDir, relativePath);
        std::error_code error;
        if (std::filesystem::is_regular_file(overridePath, error))
            return overridePath;
    }
    return PathCombine(Ostrel::Application::StreamingAssetsPath(), relativePath);
}

void StreamingAssetHelper::SetDebugBaseDir(const std::string& dir)
{
    m_debugDir = PathCombine(dir, "streamingassets");
}

KT_BIND_CLASS(StreamingAssetHelper, HostObject, "StreamingAssetHelper", true,
              LuaBind::StaticMethod<&ReadFileTextForLua>("ReadFileText"),
              LuaBind::StaticMethod<&StreamingAssetHelper::SetDebugBaseDir>("SetDebugBaseDir"),
              LuaBind::Property<&StreamingAssetHelper::DebugDir, nullptr>("DebugDir"));
