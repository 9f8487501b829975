// The table of layer names: the built-in ones and the game's.
#include "platform/engine/LayerMask.h"

#include <array>
#include <stdexcept>

namespace Ostrel
{

namespace
{

// Keeps one table of 32 names indexed by layer number, in which an empty string stands for an
// unnamed layer. Lookups by name scan it from layer 0 up, and masks are built from those lookups.
// SetLayerName writes only to slots 8 and up, and Reset puts the starting table back over the
// current one.
std::array<std::string, LayerMask::kLayerCount> BuiltInNames()
{
    std::array<std::string, LayerMask::kLayerCount> names;
    names[0] = "Default";
    names[1] = "TransparentFX";
    names[2] = "Ignore Raycast";
    names[4] = "Water";
    names[5] = "UI";
    // The game's own layers as the layer table of the client defines them;
    // 13 is left unnamed.
    names[8] = "UI_Model";
    names[9] = "Player";
    names[10] = "FX";
    names[11] = "Cook";
    names[12] = "Decorate";
    names[31] = "Invisible";
    return names;
}

std::array<std::string, LayerMask::kLayerCount>& Names()
{
    static std::array<std::string, LayerMask::kLayerCount> s_names = BuiltInNames();
    return s_names;
}

} // namespace

int LayerMask::NameToLayer(std::string_view name)
{
    // Unnamed slots hold empty strings, so without this check an empty name would match layer 3.
    if (name.empty())
        return -1;
    const auto& names = Names();
    for (int layer = 0; layer < kLayerCount; ++layer)
    {
        if (names[static_cast<std::size_t>(layer)] == name)
            return layer;
    }
    return -1;
}

std::string LayerMask::LayerToName(int layer)
{
    if (layer < 0 || layer >= kLayerCount)
        return {};
    return Names()[static_cast<std::size_t>(layer)];
}

int LayerMask::GetMask(std::span<const std::string_view> names)
{
    unsigned mask = 0;
    for (const std::string_view name : names)
    {
        const int layer = NameToLayer(name);
        // An unknown name gives -1, which must not reach the shift. "Default" and "UI" give 1 | 32
        // = 33; the shift is unsigned so that layer 31 can set the top bit.
        if (layer >= 0)
            mask |= 1u << layer;
    }
    return static_cast<int>(mask);
}

void LayerMask::SetLayerName(int layer, std::string name)
{
    if (layer < kFirstGameLayer || layer >= kLayerCount)
        throw std::invalid_argument("LayerMask: layer " + std::to_string(layer) + " is not a game layer");
    Names()[static_cast<std::size_t>(layer)] = std::move(name);
}

void LayerMask::Reset()
{
    Names() = BuiltInNames();
}

} // namespace Ostrel
