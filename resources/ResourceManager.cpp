// The resource manager's manual ids.
#include "resources/ResourceManager.h"

#include <utility>

int ResourceManager::AsyncLoadResourceManually(const std::string& path, const ResLoadOptions& options,
                                               LoadFinished onFinish)
{
    const int id = ++m_lastManualId;
    m_manualRes[id] = ManualLoad{path, options, std::move(onFinish)};
    return id;
}

void ResourceManager::AsyncReleaseResourceManually(int id)
{
    if (id > 0)
        m_manualRes.erase(id);
}

void ResourceManager::UnloadAllResources()
{
    m_manualRes.clear();
}
