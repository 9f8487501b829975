// The bound members of the resource manager.
#include "resources/ResourceManagerBinding.h"

#include "luabridge/LuaBind.h"

using LuaBind::Property;
using LuaBind::StaticMethod;

namespace
{

// The raw bundle reaches Lua as an engine object.
Ostrel::Object* LoadAssetBundleRaw(const std::string& path)
{
    // The manager's own function returns the derived bundle type. Returning it through this
    // wrapper converts it to the engine's object base, which is the type the binding below then
    // sees. A null result stays null through the conversion, so a failed open reaches the binding
    // as a null object.
    return ResourceManager::LoadAssetBundleRaw(path);
}

} // namespace

// Property takes a getter and setter pair, StaticMethod a plain C++ function, and the quoted text
// is the name scripts use, so renaming a C++ member leaves scripts working while changing the text
// breaks them. LoadAssetBundleRaw without a qualifier names the wrapper above, not the manager's
// member. GetAllManualResInfo is bound as a raw Lua function because it builds its tables straight
// on the Lua stack and returns two values, which it reports through its own return count. Its Lua
// name also lacks the ForLua ending of the C++ member.
KT_BIND_CLASS(
    ResourceManager, HostObject, "AssetUtility.ResourceManager", true,
    Property<&ResourceManager::DoDeleteUnusedAssetCache, &ResourceManager::SetDoDeleteUnusedAssetCache>(
        "DoDeleteUnusedAssetCache"),
    Property<&ResourceManager::LargePrefabBundleSize, &ResourceManager::SetLargePrefabBundleSize>(
        "LargePrefabBundleSize"),
    Property<&ResourceManager::LargeMergedPrefabBundleFileSize,
             &ResourceManager::SetLargeMergedPrefabBundleFileSize>("LargeMergedPrefabBundleFileSize"),
    Property<&ResourceManager::LogBeforeLoadAssetsEnabled, &ResourceManager::SetLogBeforeLoadAssetsEnabled>(
        "LogBeforeLoadAssetsEnabled"),
    Property<&ResourceManager::LogAfterLoadAssetsEnabled, &ResourceManager::SetLogAfterLoadAssetsEnabled>(
        "LogAfterLoadAssetsEnabled"),
    Property<&ResourceManager::LogBeforeUnloadAssetsEnabled,
             &ResourceManager::SetLogBeforeUnloadAssetsEnabled>("LogBeforeUnloadAssetsEnabled"),
    Property<&ResourceManager::LogAfterUnloadAssetsEnabled, &ResourceManager::SetLogAfterUnloadAssetsEnabled>(
        "LogAfterUnloadAssetsEnabled"),
    Property<&ResourceManager::LogAfterFxLoadEnabled, &ResourceManager::SetLogAfterFxLoadEnabled>(
        "LogAfterFxLoadEnabled"),
    StaticMethod<&ResourceManager::AddDonotReleaseResPath>("AddDonotReleaseResPath"),
    StaticMethod<&ResourceManager::AddDonotReleaseBundlePath>("AddDonotReleaseBundlePath"),
    StaticMethod<&ResourceManager::AddPathOverride>("AddPathOverride"),
    StaticMethod<&ResourceManager::SetLogLevel>("SetLogLevel"),
    StaticMethod<&ResourceManager::EnableLogPrint>("EnableLogPrint"),
    StaticMethod<&ResourceManager::GetLog>("GetLog"),
    StaticMethod<&ResourceManager::GetAllLoadingResources>("GetAllLoadingResources"),
    StaticMethod<&ResourceManager::GetUseGCDependencies>("GetUseGCDependencies"),
    StaticMethod<&ResourceManager::GetResInfoById>("GetResInfoById"),
    StaticMethod<&ResourceManager::GetAllCachedBundles>("GetAllCachedBundles"),
    StaticMethod<&ResourceManager::GetAllCachedAssets>("GetAllCachedAssets"),
    StaticMethod<&ResourceManager::GetAllResources>("GetAllResources"),
    StaticMethod<&ResourceManager::GetAllManualResources>("GetAllManualResources"),
    StaticMethod<&ResourceManager::GetAllUseGCResources>("GetAllUseGCResources"),
    StaticMethod<&ResourceManager::ForceUseGC>("ForceUseGC"),
    StaticMethod<&ResourceManager::SearchInstanceID>("SearchInstanceID"),
    StaticMethod<&LoadAssetBundleRaw>("LoadAssetBundleRaw"),
    StaticMethod<&ResourceManager::RemoveAssetCache>("RemoveAssetCache"),
    StaticMethod<&ResourceManager::ReleaseCopiableAssets>("ReleaseCopiableAssets"),
    StaticMethod<&ResourceManager::RemoveSceneAssetCache>("RemoveSceneAssetCache"),
    LuaBind::Function("GetAllManualResInfo", &LuaCFunction<&ResourceManager::GetAllManualResInfoForLua>));
