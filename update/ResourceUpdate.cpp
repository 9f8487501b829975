// The resource stage, least form, and the resource-update addresses.
#include "update/ResourceUpdate.h"

#include "update/PlatformConfig.h"

#include <cstring>

Ostrel::Routine
ResourceUpdate::ResourceUpdateView::PopMessageBox(std::string message, UpdateDialogs::MessageBoxType type,
                                                  std::shared_ptr<UpdateDialogs::MessageBoxAnswer> result)
{
    return UpdateDialogs::Get().Pop(std::move(message), type, std::move(result));
}

std::shared_ptr<ResourceUpdate::ResourceUpdateView>
ResourceUpdate::CreateResourceUpdateView(Ostrel::SceneObject* updatePanel)
{
    return std::make_shared<ResourceUpdateView>(updatePanel);
}

Ostrel::Routine
ResourceUpdate::NormalUpdateCoroutine(std::shared_ptr<GameUpdateManager::IUpdateView> /*view*/,
                                      bool /*bSkipResourceUpdate*/,
                                      std::shared_ptr<GameUpdateManager::ResourceResult> result)
{
    result->value_0 = ResourceUpdateRetcode::NotSuccess;
    co_return;
}

std::vector<std::string> ResourceUpdate::GetUpdateAddresses()
{
    std::vector<std::string> addresses;
    for (const pugi::xml_node child : PlatformConfig::GetResourceUpdateConfig().children())
    {
        if (std::strcmp(child.name(), "address") == 0)
            addresses.emplace_back(child.attribute("url").value());
    }
    return addresses;
}
