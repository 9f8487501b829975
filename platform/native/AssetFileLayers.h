// The asset FILE-wrapper layers of the native library: a second, small stack
// of layers, apart from the package layers, that makes archive files (the
// application package, the expansion files) and folders readable through
// "assets://" paths. Layer 0 is the application package, layers 1 to n the
// expansion files; any non-negative number may be mounted, and a path is
// looked up in the layers in increasing number, the first layer that holds
// it answering. The C entries setupAssetFILEWrapper*Layer and
// removeAssetFILEWrapperLayer (AssetFileExports.h) call the one process-wide
// instance; every operation may be called from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

class AssetFileLayers
{
public:
    // The prefix of the paths these layers answer; paths without it are
    // taken as relative to the layers' roots all the same.
    static constexpr std::string_view Scheme = "assets://";

    static AssetFileLayers& Instance();

    // Mounts the zip archive at `archive` as layer `layer`, replacing a layer
    // of that number. Refuses (with one warning) a negative number and an
    // archive that cannot be opened or whose directory cannot be read whole;
    // entries whose names leave the root are skipped with one warning.
    bool SetupPackageLayer(std::string_view archive, int layer);
    // Mounts the existing folder `folder` as layer `layer`.
    bool SetupFolderLayer(std::string_view folder, int layer);
    // Removes layer `layer`; false when there is none.
    bool RemoveLayer(int layer);

    bool IsFileExist(std::string_view path) const;
    // The whole file of an asset path; nothing when no layer holds it (a
    // refused path or a file that cannot be read also logs one warning).
    std::optional<std::vector<std::uint8_t>> ReadFileAllBytes(std::string_view path) const;

    class Layer;

private:
    AssetFileLayers() = default;

    // The unified path inside the layers, or nothing after one warning.
    static std::optional<std::string> AssetPath(std::string_view path);
    bool Mount(int layer, std::shared_ptr<const Layer> mounted);
    std::vector<std::shared_ptr<const Layer>> Snapshot() const;

    mutable std::shared_mutex m_lock;
    std::map<int, std::shared_ptr<const Layer>> m_layers;
};
