// The descriptors of the UI helper package's two static classes.
#include "ui/UIKitHelpers.h"

#include "luabridge/HostObject.h"
#include "luabridge/LuaBind.h"

KT_BIND_CLASS(UIKit::MathHelpers, HostObject, "UIKit.MathHelpers", true);
KT_BIND_CLASS(UIKit::TextHelpers, HostObject, "UIKit.TextHelpers", true);
