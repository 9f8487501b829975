// The content-change event of layout elements.
#include "ui/RectContent.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/LuaBind.h"

KT_BIND_CLASS(Ostrel::UI::RectContent, Ostrel::Events::UIBehaviour, "Ostrel.UI.RectContent", true);
