// The engine's built-in resources.
#include "platform/engine/Resources.h"

#include "platform/engine/AssetBundle.h"

#include <vector>

namespace Ostrel
{

namespace
{

std::vector<Handle<AssetBundle>>& Bundles()
{
    static std::vector<Handle<AssetBundle>> s_bundles;
    return s_bundles;
}

} // namespace

Object* Resources::Load(std::string_view path)
{
    for (const Handle<AssetBundle>& held : Bundles())
    {
        AssetBundle* bundle = held.Get();
        if (bundle == nullptr)
            continue;
        for (Object* asset : bundle->LoadAllAssets())
        {
            if (asset != nullptr && asset->Name() == path)
                return asset;
        }
    }
    return nullptr;
}

void Resources::AddBundle(AssetBundle* bundle)
{
    if (bundle != nullptr && !bundle->IsDestroyed())
        Bundles().emplace_back(bundle);
}

void Resources::Reset()
{
    Bundles().clear();
}

} // namespace Ostrel
