// Hold and Hold2: press-and-hold gestures for scripts. Hold raises
// onHold(true) on a press and onHold(false) on the release, and also when
// the pointer leaves the element while pressed (so press, leave, release
// raises false twice). Hold2 adds onEnter(true/false) as the pointer comes
// in and goes out, and its release clears both states. Main thread only.
#pragma once

#include "luabridge/CustomOstrelEvent.h"
#include "luabridge/HostType.h"
#include "luabridge/LuaOstrelEventHandler.h"
#include "platform/canvas/EventHandlers.h"

class Hold : public LuaOstrelEventHandler,
             public Ostrel::Events::IPointerDownHandler,
             public Ostrel::Events::IPointerUpHandler,
             public Ostrel::Events::IPointerExitHandler
{
public:
    using HoldEvent = CustomOstrelEvent<bool>;

    Hold() = default;

    void OnPointerDown(Ostrel::Events::PointerEventData& eventData) override;
    void OnPointerUp(Ostrel::Events::PointerEventData& eventData) override;
    void OnPointerExit(Ostrel::Events::PointerEventData& eventData) override;

    HoldEvent onHold;
    bool isDown = false;
};

class Hold2 : public LuaOstrelEventHandler,
              public Ostrel::Events::IPointerDownHandler,
              public Ostrel::Events::IPointerUpHandler,
              public Ostrel::Events::IPointerEnterHandler,
              public Ostrel::Events::IPointerExitHandler
{
public:
    using HoldEvent = CustomOstrelEvent<bool>;

    Hold2() = default;

    void OnPointerDown(Ostrel::Events::PointerEventData& eventData) override;
    void OnPointerUp(Ostrel::Events::PointerEventData& eventData) override;
    void OnPointerEnter(Ostrel::Events::PointerEventData& eventData) override;
    void OnPointerExit(Ostrel::Events::PointerEventData& eventData) override;

    HoldEvent onHold;
    HoldEvent onEnter;
    bool isDown = false;
    bool isEnter = false;
};

KT_HOST_TYPE(Hold);
KT_HOST_TYPE(Hold2);
