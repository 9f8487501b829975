// Lookup of entries in a layer's packs and of loose files under its root.
#include "platform/native/PackageLayer.h"

#include "platform/base/PathRule.h"
#include "platform/native/AssetFileLayers.h"
#include "platform/native/AssetRealFile.h"

#include <algorithm>
#include <system_error>

namespace
{

std::optional<std::filesystem::path> FindBelow(const std::filesystem::path& folder, std::string_view rest);

// Whether a pack opened for folder serves the unified path.
bool Serves(const std::string& folder, std::string_view unifiedPath)
{
    return unifiedPath.size() > folder.size() && unifiedPath.starts_with(folder) &&
           unifiedPath[folder.size()] == '/';
}

// The file that the remaining components name below entry, or entry itself
// when none remain.
std::optional<std::filesystem::path> FindFrom(const std::filesystem::path& entry, std::string_view rest,
                                              bool last)
{
    std::error_code ec;
    if (!last)
        return FindBelow(entry, rest);
    if (std::filesystem::is_regular_file(entry, ec))
        return entry;
    return std::nullopt;
}

// The first regular file below folder that the components of rest name.
// Each level tries the exact name first (no listing needed for paths
// already stored in unified form), then the other names that unify to the
// component, in name order.
std::optional<std::filesystem::path> FindBelow(const std::filesystem::path& folder, std::string_view rest)
{
    const std::size_t slash = rest.find('/');
    const bool last = slash == std::string_view::npos;
    const std::string component(rest.substr(0, slash));
    const std::string_view remaining = last ? std::string_view() : rest.substr(slash + 1);

    if (std::optional<std::filesystem::path> file = FindFrom(folder / component, remaining, last))
        return file;
    std::vector<std::string> others;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        std::string name = it->path().filename().string();
        if (name != component && PathRule::UnifyPath(name) == component)
            others.push_back(std::move(name));
    }
    std::sort(others.begin(), others.end());
    for (const std::string& name : others)
    {
        if (std::optional<std::filesystem::path> file = FindFrom(folder / name, remaining, last))
            return file;
    }
    return std::nullopt;
}

} // namespace

PackageLayer::PackageLayer(std::filesystem::path root, bool allowSeparateFiles)
    : m_root(std::move(root)), m_allowSeparateFiles(allowSeparateFiles)
{
}

std::optional<std::filesystem::path> PackageLayer::FindSeparateFile(std::string_view unifiedPath) const
{
    if (!m_allowSeparateFiles || unifiedPath.empty())
        return std::nullopt;
    // The asset layers cannot be listed: their names are matched as given.
    if (AssetRealFile::IsAssetPath(m_root.native()))
    {
        std::filesystem::path file = m_root / std::string(unifiedPath);
        if (AssetFileLayers::Instance().IsFileExist(file.native()))
            return file;
        return std::nullopt;
    }
    return FindBelow(m_root, unifiedPath);
}

void PackageLayer::AddPack(OpenedPack opened)
{
    for (OpenedPack& existing : m_packs)
    {
        if (existing.folder == opened.folder && existing.file == opened.file)
        {
            existing = std::move(opened);
            return;
        }
    }
    m_packs.push_back(std::move(opened));
}

std::optional<std::pair<std::shared_ptr<PackFile>, PackEntry>>
PackageLayer::FindPacked(std::string_view unifiedPath) const
{
    for (const OpenedPack& opened : m_packs)
    {
        if (!Serves(opened.folder, unifiedPath))
            continue;
        if (std::optional<PackEntry> entry = opened.pack->Find(unifiedPath))
            return std::make_pair(opened.pack, std::move(*entry));
    }
    return std::nullopt;
}

std::shared_ptr<PackFile> PackageLayer::FirstPackServing(std::string_view unifiedPath) const
{
    for (const OpenedPack& opened : m_packs)
    {
        if (Serves(opened.folder, unifiedPath))
            return opened.pack;
    }
    return nullptr;
}
