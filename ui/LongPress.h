// LongPress: tells a long press from a click. A press held longer than
// delay (game time) raises onPress once, while still held on the element;
// a release within delay raises onClick; leaving the element cancels the
// long press (a later release within delay still clicks). Main thread only.
#pragma once

#include "luabridge/CustomOstrelEvent.h"
#include "luabridge/HostType.h"
#include "luabridge/LuaOstrelEventHandler.h"
#include "platform/canvas/EventHandlers.h"

class LongPress : public LuaOstrelEventHandler,
                  public Ostrel::Events::IPointerDownHandler,
                  public Ostrel::Events::IPointerUpHandler,
                  public Ostrel::Events::IPointerExitHandler
{
public:
    using PressEvent = CustomOstrelEvent<>;

    LongPress() = default;

    void OnPointerDown(Ostrel::Events::PointerEventData& eventData) override;
    void OnPointerUp(Ostrel::Events::PointerEventData& eventData) override;
    void OnPointerExit(Ostrel::Events::PointerEventData& eventData) override;

    // Seconds of game time.
    float delay = 0.2f;
    bool isToInvoke = false;
    float pressDownTime = 0.0f;
    PressEvent onPress;
    PressEvent onClick;

protected:
    void Start() override;
    void Update() override;
};

KT_HOST_TYPE(LongPress);
