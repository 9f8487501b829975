// The engine's built-in resources.
#include "platform/engine/Resources.h"

#include "platform/engine/AssetBundle.h"
#include "platform/engine/Assets.h"

#include <algorithm>
#include <vector>

namespace Ostrel
{

namespace
{

// Finds built-in assets by name through two process-wide handle lists, one of bundles and one of
// textures. The Add functions append to them, the lookups walk them from the front and pass over
// handles that read as null, and Reset empties both.
std::vector<Handle<AssetBundle>>& Bundles()
{
    // Built on the first call, so the list exists however early it is asked for.
    static std::vector<Handle<AssetBundle>> s_bundles;
    return s_bundles;
}

std::vector<Handle<Texture2D>>& BuiltinTextures()
{
    static std::vector<Handle<Texture2D>> s_textures;
    return s_textures;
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
            // The whole name must match, case included; the path is not split or normalised.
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

Texture2D* Resources::GetBuiltinTexture(std::string_view name)
{
    for (const Handle<Texture2D>& held : BuiltinTextures())
    {
        if (Texture2D* texture = held.Get(); texture != nullptr && texture->Name() == name)
            return texture;
    }
    for (const Handle<AssetBundle>& held : Bundles())
    {
        AssetBundle* bundle = held.Get();
        if (bundle == nullptr)
            continue;
        for (Object* asset : bundle->LoadAllAssets())
        {
            // The type is tested along with the name, so another kind of asset with this name does
            // not end the search.
            if (auto* texture = dynamic_cast<Texture2D*>(asset);
                texture != nullptr && texture->Name() == name)
                return texture;
        }
    }
    return nullptr;
}

void Resources::AddBuiltinTexture(Texture2D* texture)
{
    if (texture == nullptr || texture->IsDestroyed())
        return;
    auto& textures = BuiltinTextures();
    // Sweeps out dead handles too; the null test comes first because Name needs a live texture.
    std::erase_if(textures, [texture](const Handle<Texture2D>& held)
                  { return held.Get() == nullptr || held.Get()->Name() == texture->Name(); });
    textures.emplace_back(texture);
}

void Resources::Reset()
{
    Bundles().clear();
    BuiltinTextures().clear();
}

} // namespace Ostrel
