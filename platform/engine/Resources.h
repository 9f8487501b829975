// Resources: the engine's built-in resources, the assets that ship with the
// player rather than in the game's bundles (the update's dialogs and text
// tables). The player hands the bundles that hold them over with AddBundle;
// Load finds an asset by its name, a path such as "ui/prefab/UI_Update",
// in the bundles in the order they were added. An engine reset forgets
// them. Main thread only.
#pragma once

#include <string_view>

namespace Ostrel
{

class AssetBundle;
class Object;

class Resources
{
public:
    // Null for a missing name.
    static Object* Load(std::string_view path);
    // A destroyed or null bundle is ignored.
    static void AddBundle(AssetBundle* bundle);

private:
    friend class Engine;
    static void Reset();
};

} // namespace Ostrel
