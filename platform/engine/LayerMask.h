// LayerMask: the engine's built-in layer names ("Default" 0,
// "TransparentFX" 1, "Ignore Raycast" 2, "Water" 4, "UI" 5) and masks of
// layers. The game's own layer names come with its layer table.
#pragma once

#include <string_view>

namespace Ostrel
{

class LayerMask
{
public:
    // -1 for a name that is not a built-in layer.
    static int NameToLayer(std::string_view name)
    {
        if (name == "Default")
            return 0;
        if (name == "TransparentFX")
            return 1;
        if (name == "Ignore Raycast")
            return 2;
        if (name == "Water")
            return 4;
        if (name == "UI")
            return 5;
        return -1;
    }
};

} // namespace Ostrel
