// The bound members of the resource manager.
#include "resources/ResourceManagerBinding.h"

#include "luabridge/LuaBind.h"

using LuaBind::Property;
using LuaBind::StaticMethod;

KT_BIND_CLASS(
    ResourceManager, HostObject, "AssetUtility.ResourceManager", true,
    Property<&ResourceManager::DoDeleteUnusedAssetCache, &ResourceManager::SetDoDeleteUnusedAssetCache>(
        "DoDeleteUnusedAssetCache"),
    Property<&ResourceManager::LargePrefabBundleSize, &ResourceManager::SetLargePrefabBundleSize>(
        "LargePrefabBundleSize"),
    Property<&ResourceManager::LargeMergedPrefabBundleFileSize,
             &ResourceManager::SetLargeMergedPrefabBundleFileSize>("LargeMergedPrefabBundleFileSize"),
    StaticMethod<&ResourceManager::AddPathOverride>("AddPathOverride"));
