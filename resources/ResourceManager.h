// ResourceManager: the resource manager. Only what the game core, the
// rich-text loader and the game stop call is here so far: the platform patch
// package name, the manual ids of script-owned loads and the unload of
// everything. The loads themselves come with the resource work.
#pragma once

#include "platform/engine/Object.h"
#include "resources/ResLoadOptions.h"

#include <functional>
#include <map>
#include <string>

class ResourceManager
{
public:
    // (manual id, asset); (0, null) when the id was released while loading.
    using LoadFinished = std::function<void(int id, Ostrel::Object* asset)>;

    // The platform patch package ("platwin", ...), empty when there is none.
    static void SetPatchPackageName(std::string name) { m_patchPackageName = std::move(name); }
    static const std::string& PatchPackageName() { return m_patchPackageName; }

    // A new manual id at once; the load of path starts.
    static int AsyncLoadResourceManually(const std::string& path, const ResLoadOptions& options,
                                         LoadFinished onFinish);
    // Releases a manual id; ids of 0 or less are ignored.
    static void AsyncReleaseResourceManually(int id);
    // Drops every cached resource and every manual id.
    static void UnloadAllResources();
    // Manual ids not yet released.
    static int ManualResourceCount() { return static_cast<int>(m_manualRes.size()); }

private:
    struct ManualLoad
    {
        std::string path;
        ResLoadOptions options;
        LoadFinished onFinish;
    };

    static inline std::string m_patchPackageName;
    static inline int m_lastManualId = 0;
    static inline std::map<int, ManualLoad> m_manualRes;
};
