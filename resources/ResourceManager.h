// ResourceManager: the resource manager. Only the platform patch package name
// that the game core hands over is here so far; the loads come later.
#pragma once

#include <string>

class ResourceManager
{
public:
    // The platform patch package ("platwin", ...), empty when there is none.
    static void SetPatchPackageName(std::string name) { m_patchPackageName = std::move(name); }
    static const std::string& PatchPackageName() { return m_patchPackageName; }

private:
    static inline std::string m_patchPackageName;
};
