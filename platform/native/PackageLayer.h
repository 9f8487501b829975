// One layer of the package file system: a root folder, the pack files opened
// in it (each serving the logical paths below one folder) and, when allowed,
// the loose (separate) files under the root.
#pragma once

#include "platform/native/PackFile.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class PackageLayer
{
public:
    // A pack opened in the layer for the logical folder `folder` (unified).
    struct OpenedPack
    {
        std::string folder;
        std::filesystem::path file;
        std::shared_ptr<PackFile> pack;
    };

    PackageLayer(std::filesystem::path root, bool allowSeparateFiles);

    const std::filesystem::path& Root() const { return m_root; }
    bool AllowSeparateFiles() const { return m_allowSeparateFiles; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Kept for the interface; lookups are the same either way.
    bool KeepFullPath() const { return m_keepFullPath; }
    void SetKeepFullPath(bool keep) { m_keepFullPath = keep; }

    // The real file behind a unified logical path (components separated by
    // "/", none empty, ".", or ".."), or nothing when this layer does not
    // hold it. Components match the names on disk after the same
    // unification (PathRule::UnifyPath), so "lua/a.lua" finds
    // "Lua/A.lua". Where several names
    // match one component, the exact name is tried first, then the others in
    // name order, and the first full match wins.
    std::optional<std::filesystem::path> FindSeparateFile(std::string_view unifiedPath) const;

    // Adds a pack for folder; a pack already opened from the same file for
    // the same folder is replaced.
    void AddPack(OpenedPack opened);
    // The first pack, in opening order, that serves the folder of a unified
    // path and holds it, with its entry.
    std::optional<std::pair<std::shared_ptr<PackFile>, PackEntry>>
    FindPacked(std::string_view unifiedPath) const;
    // The first pack that serves the folder of a unified path.
    std::shared_ptr<PackFile> FirstPackServing(std::string_view unifiedPath) const;
    const std::vector<OpenedPack>& Packs() const { return m_packs; }
    void ClearPacks() { m_packs.clear(); }

private:
    std::filesystem::path m_root;
    bool m_allowSeparateFiles;
    bool m_readOnly = false;
    bool m_keepFullPath = false;
    std::vector<OpenedPack> m_packs;
};
