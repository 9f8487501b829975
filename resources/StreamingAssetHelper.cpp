// Streaming-asset reads with the on-disk override folder, and the copy of a
// packaged asset folder.
#include "resources/StreamingAssetHelper.h"

#include "luabridge/ByteArray.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/Application.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/WebRequest.h"
#include "platform/services/AndroidJavaBridge.h"
#include "resources/TextDecoding.h"
#include "util/MainThreadTask.h"
#include "util/PathCombine.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>

namespace
{

// Finds and reads streaming assets, and starts the copy of a packaged folder. A read first looks
// for an override file on disk and otherwise sends a local-file request for the packaged path and
// waits for it. Text reads build on byte reads, and the small wrappers turn an absent result into
// a null pointer for Lua. The static override folder is the state the lookups share, so it has to
// be set before the first read that should see it.
constexpr const char* kCopyAssetDirectoryClass = "com.tesq.copyassetdirectory.CopyAssetDirectory";

// The override copy of relativePath, when the override folder holds a
// regular file of that name.
std::optional<std::string> OverridePath(const std::string& debugDir, const std::string& relativePath)
{
    // With no override folder set, the lookup ends here without touching the file system.
    if (debugDir.empty())
        return std::nullopt;
    std::string path = PathCombine(debugDir, relativePath);
    std::error_code error;
    // The error_code form returns false for a missing or unreachable path instead of throwing. A
    // folder of that name is not a regular file either, so it does not count as an override.
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    return path;
}

// The URL of a packaged path: as it is when it is one already (an asset
// inside the application package), else the local file's.
std::string LocalFileUrl(const std::string& path)
{
    return path.find("://") != std::string::npos ? path : "file://" + path;
}

std::string DecodeText(const StreamingAssetHelper::Bytes& bytes)
{
    std::span<const std::uint8_t> text(bytes);
    constexpr std::uint8_t kByteOrderMark[] = {0xEF, 0xBB, 0xBF};
    // The size test comes first so that std::equal never reads past a shorter file. The mark has
    // to go here because DecodeUtf8 would keep it as U+FEFF at the start of the text. No UTF-16
    // mark is looked for, so the bytes are taken as UTF-8 whatever they start with.
    if (text.size() >= 3 && std::equal(std::begin(kByteOrderMark), std::end(kByteOrderMark), text.begin()))
        text = text.subspan(3);
    return TextDecoding::DecodeUtf8(text);
}

// The Lua faces: nil for none.
std::shared_ptr<ByteArray> ToByteArray(std::optional<StreamingAssetHelper::Bytes> bytes)
{
    // An empty file still yields a ByteArray, of length zero; only a failed read yields null.
    return bytes ? std::make_shared<ByteArray>(std::move(*bytes)) : nullptr;
}

std::shared_ptr<ByteArray> ReadFileBytesForLua(const std::string& filePath)
{
    return ToByteArray(StreamingAssetHelper::ReadFileBytes(filePath));
}

std::shared_ptr<ByteArray> TryReadAllBytesForLua(const std::string& filePath)
{
    return ToByteArray(StreamingAssetHelper::TryReadAllBytes(filePath));
}

KTString ReadFileTextForLua(const std::string& filePath)
{
    std::optional<std::string> text = StreamingAssetHelper::ReadFileText(filePath);
    // Empty text is a value too: the test is on the optional, not on the length of the string.
    return text ? MakeKTString(std::move(*text)) : nullptr;
}

} // namespace

void StreamingAssetHelper::SetDebugBaseDir(const std::string& debugBaseDir)
{
    // The folder need not exist: OverridePath checks the disk at each lookup, so override files
    // added later are found by the next read.
    m_debugDir = PathCombine(debugBaseDir, "streamingassets");
}

std::string StreamingAssetHelper::MakePath(const std::string& subPath)
{
    return PathCombine(Ostrel::Application::StreamingAssetsPath(), subPath);
}

std::optional<StreamingAssetHelper::Bytes> StreamingAssetHelper::TryReadAllBytes(const std::string& filePath)
{
    // Binary mode keeps the bytes as stored, with no line-end translation on platforms that do it.
    std::ifstream in(filePath, std::ios::binary);
    if (!in)
        return std::nullopt;
    try
    {
        // Stream-buffer iterators take every byte, white space included. The extra parentheses
        // around the first argument keep this a variable; without them it would parse as a
        // function declaration.
        Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad())
            return std::nullopt;
        return bytes;
    }
    catch (const std::ios_base::failure&)
    {
        // A folder opens as a stream but fails its first read.
        return std::nullopt;
    }
}

std::optional<StreamingAssetHelper::Bytes> StreamingAssetHelper::ReadFileBytes(const std::string& filePath)
{
    if (const std::optional<std::string> overridePath = OverridePath(m_debugDir, filePath))
        return TryReadAllBytes(*overridePath);
    const std::shared_ptr<Ostrel::WebRequest> request =
        Ostrel::WebRequest::GetLocalFile(LocalFileUrl(MakePath(filePath)));
    request->Send();
    // Blocks the calling thread by polling, yielding between checks. The error and the body are
    // read only after the request reports that it is done.
    while (!request->IsDone())
        std::this_thread::yield();
    if (!request->Error().empty())
        return std::nullopt;
    const std::string& body = request->ResponseBytes();
    // Converts each char to an unsigned byte, so a stored 0xFF arrives as 255 even where char is
    // signed. An empty body without an error gives an empty array, not none.
    return Bytes(body.begin(), body.end());
}

std::optional<std::string> StreamingAssetHelper::ReadFileText(const std::string& filePath)
{
    const std::optional<Bytes> bytes = ReadFileBytes(filePath);
    if (!bytes)
        return std::nullopt;
    return DecodeText(*bytes);
}

std::string StreamingAssetHelper::FilePath(const std::string& relativePath)
{
    // The argument of value_or is evaluated first, so the packaged path is built even when an
    // override is found.
    return OverridePath(m_debugDir, relativePath).value_or(MakePath(relativePath));
}

bool StreamingAssetHelper::CopyAssetDirectory(const std::string& sourceDir, const std::string& destDir,
                                              const std::string& title)
{
    Ostrel::EngineLog::Log("CopyAssetDirectory, sourceDir = " + sourceDir + ", destDir = " + destDir);
    const std::string activity = "currentActivity";
    Ostrel::EngineLog::Log("CopyAssetDirectory before execute");
    AndroidJavaBridge::CallStatic(kCopyAssetDirectoryClass, "execute", {activity, sourceDir, destDir, title});
    Ostrel::EngineLog::Log("CopyAssetDirectory finished");
    return true;
}

bool StreamingAssetHelper::CopyAssetDirectoryInThread(const std::string& sourceDir,
                                                      const std::string& destDir, const std::string& title)
{
    // By value: a wait that ends with the hand-over component disabled
    // leaves the action queued.
    auto ran = std::make_shared<std::atomic<bool>>(false);
    // The flag is shared with the action, so it stays valid if the action runs after this function
    // has returned.
    MainThreadTask::RunUntilFinish(
        [ran, sourceDir, destDir, title]
        {
            CopyAssetDirectory(sourceDir, destDir, title);
            // Set only after the copy call has returned, so an exception from it leaves the flag
            // false.
            ran->store(true);
        },
        nullptr);
    // False means that the copy had not finished when the wait ended; an action still queued may
    // yet run it with its own copies of the strings.
    return ran->load();
}

// The three reads are bound through their ForLua wrappers, which replace the optional results with
// pointers that can be null.
KT_BIND_CLASS(
    StreamingAssetHelper, HostObject, "StreamingAssetHelper", true,
    LuaBind::StaticMethod<&StreamingAssetHelper::SetDebugBaseDir>("SetDebugBaseDir"),
    LuaBind::StaticMethod<&StreamingAssetHelper::MakePath>("MakePath"),
    LuaBind::StaticMethod<&TryReadAllBytesForLua>("TryReadAllBytes"),
    LuaBind::StaticMethod<&ReadFileBytesForLua>("ReadFileBytes"),
    LuaBind::StaticMethod<&ReadFileTextForLua>("ReadFileText"),
    LuaBind::StaticMethod<&StreamingAssetHelper::CopyAssetDirectory>("CopyAssetDirectory"),
    LuaBind::StaticMethod<&StreamingAssetHelper::CopyAssetDirectoryInThread>("CopyAssetDirectoryInThread"),
    LuaBind::Property<&StreamingAssetHelper::DebugDir, nullptr>("DebugDir"));
