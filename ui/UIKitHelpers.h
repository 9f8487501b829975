// UIKit::MathHelpers and UIKit::TextHelpers: the two static helper classes
// of a UI helper package, as names scripts can reach ("UIKit.MathHelpers",
// "UIKit.TextHelpers"). They carry no functions: nothing here says what
// the scripts call of them.
#pragma once

#include "luabridge/HostType.h"

namespace UIKit
{

class MathHelpers
{
public:
    // Static members only; the virtual destructor makes it a reference type
    // for the Lua bridge, which never holds an instance.
    virtual ~MathHelpers() = default;
};

class TextHelpers
{
public:
    virtual ~TextHelpers() = default;
};

} // namespace UIKit

KT_HOST_TYPE(UIKit::MathHelpers);
KT_HOST_TYPE(UIKit::TextHelpers);
