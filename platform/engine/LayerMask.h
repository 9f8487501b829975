// LayerMask: the names of the 32 layers, read by name and by number, and
// masks of layers. The built-in names ("Default" 0, "TransparentFX" 1,
// "Ignore Raycast" 2, "Water" 4, "UI" 5) are fixed. The game's layers (8 to
// 31) start with the client's layer table ("UI_Model" 8, "Player" 9, "FX"
// 10, "Cook" 11, "Decorate" 12, "Invisible" 31; 13 unnamed); the game
// renames or clears them with SetLayerName ("Terrain" for example), and an
// engine reset restores that table. Main thread only.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace Ostrel
{

class LayerMask
{
public:
    // Static members only; the virtual destructor makes it a reference type
    // for the Lua bridge, which never holds an instance.
    virtual ~LayerMask() = default;

    static constexpr int kFirstGameLayer = 8;
    static constexpr int kLayerCount = 32;

    // -1 for a name that no layer has.
    static int NameToLayer(std::string_view name);
    // Empty for a layer without a name or outside 0..31.
    static std::string LayerToName(int layer);
    // The mask of the named layers; a name that no layer has adds nothing.
    static int GetMask(std::span<const std::string_view> names);
    static int GetMask(std::initializer_list<std::string_view> names)
    {
        return GetMask(std::span<const std::string_view>(names.begin(), names.size()));
    }
    // Names a game layer (8 to 31); an empty name clears it. Throws
    // std::invalid_argument for a built-in or out-of-range layer.
    static void SetLayerName(int layer, std::string name);

    // Engine::Reset.
    static void Reset();
};

} // namespace Ostrel
