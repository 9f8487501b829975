// CoolDownComponet: shows the cool-down of one index on its UI element,
// counting up or down, with an optional grey graphic over the element. The
// script library sets it up; activating the object shows the index's
// cool-down.
#pragma once

#include "luabridge/HostType.h"
#include "platform/canvas/Graphic.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

class CoolDownComponet : public Ostrel::Behaviour
{
public:
    int CDIndex = 0;
    bool IsForward = false;
    Ostrel::Handle<Ostrel::UI::Graphic> GrayGraphic;
};

KT_HOST_TYPE(CoolDownComponet);
