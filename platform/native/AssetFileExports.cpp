// The C entries of the asset FILE-wrapper layers over AssetFileLayers.
#include "platform/native/AssetFileExports.h"

#include "platform/native/AssetFileLayers.h"
#include "platform/native/NativeLog.h"

#include <exception>

namespace
{
// Runs body, turning an escaping exception into a failure.
template <typename Body> std::int32_t Guarded(Body body)
{
    // An exception that left through the C entries below could end the process, so a
    // std::exception, such as a failed allocation during a mount, becomes 0, the same result as a
    // refusal.
    try
    {
        return body() ? 1 : 0;
    }
    catch (const std::exception& e)
    {
        NativeLogWarning(std::string("asset layer operation failed: ") + e.what());
        return 0;
    }
}
} // namespace

extern "C"
{
    std::int32_t setupAssetFILEWrapperPackageLayer(const char* archive, std::int32_t layer)
    {
        // The null test has to come first: building the std::string_view argument from a null
        // pointer is undefined. A null archive gives 0 without a log line.
        return Guarded(
            [&]
            { return archive != nullptr && AssetFileLayers::Instance().SetupPackageLayer(archive, layer); });
    }

    std::int32_t setupAssetFILEWrapperFolderLayer(const char* folder, std::int32_t layer)
    {
        return Guarded(
            [&] { return folder != nullptr && AssetFileLayers::Instance().SetupFolderLayer(folder, layer); });
    }

    std::int32_t removeAssetFILEWrapperLayer(std::int32_t layer)
    {
        // 0 also covers the plain case that no layer has this number.
        return Guarded([&] { return AssetFileLayers::Instance().RemoveLayer(layer); });
    }
}
