// Fuzz target for the readers of the entry configuration and the build
// information: arbitrary bytes as the streaming assets "entrypoint/
// standard.xml" and "buildsvninfo.xml". Reading must never fail, and the
// map may hold only named entries.
#include "host/EntryPointSettings.h"
#include "platform/engine/Application.h"
#include "platform/engine/EngineLog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace
{

// The first call sets up a folder named after the process id, so parallel fuzzing processes do not
// overwrite each other's files; later calls return the same path.
const std::filesystem::path& StreamingAssets()
{
    static const std::filesystem::path s_root = []
    {
        Ostrel::EngineLog::SetEchoToStderr(false);
        const std::filesystem::path root =
            std::filesystem::temp_directory_path() / ("kt_entry_config_fuzz_" + std::to_string(::getpid()));
        Ostrel::Application::SetRootFolder(root.string());
        // std::atexit takes a plain function pointer, so the handler captures nothing and finds
        // the root again as the parent of DataPath(). std::abort skips it, leaving a failing
        // input's files on disk.
        std::atexit(
            []
            {
                std::error_code error;
                std::filesystem::remove_all(
                    std::filesystem::path(Ostrel::Application::DataPath()).parent_path(), error);
            });
        // std::ofstream creates no folders, so without this step the writes would fail silently.
        std::filesystem::create_directories(
            std::filesystem::path(Ostrel::Application::StreamingAssetsPath()) / "entrypoint");
        return std::filesystem::path(Ostrel::Application::StreamingAssetsPath());
    }();
    return s_root;
}

void Write(const std::filesystem::path& path, std::string_view bytes)
{
    // The temporary stream closes at the end of this statement, so the bytes are flushed before
    // the readers open the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Write(StreamingAssets() / "entrypoint/standard.xml", bytes);
    Write(StreamingAssets() / "buildsvninfo.xml", bytes);

    EntryPointSettings settings;
    // Nothing here catches exceptions, so one that escapes the reader ends the run as a failure.
    settings.LoadConfigFromFile(true);
    for (const auto& entry : settings.GetBuildSvnVersionInfo())
    {
        if (entry.first.empty())
            std::abort();
    }
    (void)settings.GetBuildSvnUrl();
    return 0;
}
