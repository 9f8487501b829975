// Resources: the engine's built-in resources, the assets that ship with the
// player rather than in the game's bundles (the update's dialogs and text
// tables). The player hands the bundles that hold them over with AddBundle;
// Load finds an asset by its name, a path such as "ui/prefab/UI_Update",
// in the bundles in the order they were added. Built-in textures (the
// standard colour lookup table, the distortion noise) are found by name:
// those the player (or a test) hands over with AddBuiltinTexture first,
// then a texture of that name in the bundles. An engine reset forgets
// them. Main thread only.
#pragma once

#include <string_view>

namespace Ostrel
{

class AssetBundle;
class Object;
class Texture2D;

class Resources
{
public:
    // Null for a missing name.
    static Object* Load(std::string_view path);
    // A destroyed or null bundle is ignored.
    static void AddBundle(AssetBundle* bundle);
    // Null for a name that no built-in texture has.
    static Texture2D* GetBuiltinTexture(std::string_view name);
    // Known under its own name, replacing an earlier one of that name; a
    // destroyed or null texture is ignored.
    static void AddBuiltinTexture(Texture2D* texture);

private:
    friend class Engine;
    static void Reset();
};

} // namespace Ostrel
