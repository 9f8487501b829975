// Built-in resources from bundle files.
#include "resources/BuiltinResources.h"

#include "platform/engine/AssetBundle.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Resources.h"
#include "resources/AFileWrapper.h"
#include "resources/AMemoryStream.h"
#include "resources/KTAssetBundleHeader.h"

#include <exception>
#include <limits>
#include <map>

// Both mount entries end in Mount, which parses the client's header only to find where the
// engine's body starts, loads that body as a bundle and adds it to the engine's resources.
// MountBundleFile also remembers each bundle by path, so a repeated call does not read the file
// again while that bundle lives.
bool BuiltinResources::MountBundleBytes(std::span<const std::uint8_t> bytes, const std::string& what)
{
    return Mount(bytes, what) != nullptr;
}

Ostrel::AssetBundle* BuiltinResources::Mount(std::span<const std::uint8_t> bytes, const std::string& what)
{
    // The stream below takes its length as a 32-bit int; a larger size would not survive the cast.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    {
        Ostrel::EngineLog::LogWarning("built-in resources too large: " + what);
        return nullptr;
    }
    std::int64_t bodyStart = 0;
    try
    {
        AMemoryStream stream;
        stream.SetBuffer(bytes, 0, static_cast<std::int32_t>(bytes.size()));
        KTAssetBundleHeader header;
        header.Load(stream);
        // Loading the header leaves the stream just behind it: with a 20-byte header in 120 bytes,
        // the engine gets the last 100.
        bodyStart = stream.Position();
    }
    catch (const std::exception& e)
    {
        Ostrel::EngineLog::LogWarning("built-in resources without a bundle header: " + what + ": " +
                                      e.what());
        return nullptr;
    }
    Ostrel::AssetBundle* bundle = Ostrel::AssetBundle::LoadFromMemory(bytes.subspan(bodyStart));
    if (bundle == nullptr)
    {
        Ostrel::EngineLog::LogWarning("built-in resources not loaded: " + what);
        return nullptr;
    }
    Ostrel::Resources::AddBundle(bundle);
    return bundle;
}

bool BuiltinResources::MountBundleFile(const std::string& path)
{
    // The bundles mounted by path; an engine reset destroys them.
    static std::map<std::string, Ostrel::Handle<Ostrel::AssetBundle>> s_mounted;
    if (s_mounted[path].Get() != nullptr)
        return true;
    const auto bytes = AFileWrapper::af_ReadFileAllBytes(path);
    if (!bytes)
        return false;
    const std::span<const std::uint8_t> all(*bytes);
    Ostrel::AssetBundle* bundle = Mount(all, path);
    // A null result is stored too, and the next call then tries the file again.
    s_mounted[path] = bundle;
    return bundle != nullptr;
}
