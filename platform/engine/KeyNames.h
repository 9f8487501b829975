// The engine's key names: the name of each keyboard key by code ("a",
// "left", "[0]" for the keypad, "f1"), then those of the mouse buttons
// ("mouse 0" to "mouse 6"). Names are lower case and case-sensitive.
#pragma once

#include "platform/engine/Input.h"

#include <span>
#include <string_view>

namespace Ostrel
{

struct KeyName
{
    KeyCode code;
    std::string_view name;
};

class KeyNames
{
public:
    // Keyboard keys in code order, then the mouse buttons.
    static std::span<const KeyName> All();
    // False and code None for an unknown name.
    static bool Find(std::string_view name, KeyCode& code);
};

} // namespace Ostrel
