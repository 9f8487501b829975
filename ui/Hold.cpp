// The hold gestures and their Lua descriptions.
#include "ui/Hold.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"

using Ostrel::Events::PointerEventData;

// Turns pointer callbacks into boolean events and keeps the pressed and inside states as plain
// flags that scripts can read. Handlers write the flags before they invoke an event, so a listener
// already sees the new state. The accessors further down hand the events to the Lua descriptions
// by address.
void Hold::OnPointerDown(PointerEventData& /*eventData*/)
{
    isDown = true;
    onHold.Invoke(true);
}

void Hold::OnPointerUp(PointerEventData& /*eventData*/)
{
    isDown = false;
    onHold.Invoke(false);
}

void Hold::OnPointerExit(PointerEventData& /*eventData*/)
{
    if (!isDown)
        return;
    isDown = false;
    onHold.Invoke(false);
}

void Hold2::OnPointerDown(PointerEventData& /*eventData*/)
{
    isDown = true;
    // A press also counts as being inside, without raising onEnter; a later exit then still raises
    // onEnter(false).
    isEnter = true;
    onHold.Invoke(true);
}

void Hold2::OnPointerUp(PointerEventData& /*eventData*/)
{
    isDown = false;
    isEnter = false;
    onHold.Invoke(false);
}

void Hold2::OnPointerEnter(PointerEventData& /*eventData*/)
{
    isEnter = true;
    onEnter.Invoke(true);
}

void Hold2::OnPointerExit(PointerEventData& /*eventData*/)
{
    // A release clears isEnter, so leaving after it raises nothing until another enter or press.
    if (!isEnter)
        return;
    isEnter = false;
    onEnter.Invoke(false);
}

namespace
{

Ostrel::Events::PersistentEventBase* HoldOnHold(Hold& hold)
{
    return &hold.onHold;
}
Ostrel::Events::PersistentEventBase* Hold2OnHold(Hold2& hold)
{
    return &hold.onHold;
}
Ostrel::Events::PersistentEventBase* Hold2OnEnter(Hold2& hold)
{
    return &hold.onEnter;
}

} // namespace

KT_BIND_CLASS(Hold, LuaOstrelEventHandler, "Hold", true, LuaBind::Property<&HoldOnHold, nullptr>("onHold"),
              LuaBind::Field<&Hold::isDown>("isDown"));
KT_BIND_CLASS(Hold2, LuaOstrelEventHandler, "Hold2", true, LuaBind::Property<&Hold2OnHold, nullptr>("onHold"),
              LuaBind::Property<&Hold2OnEnter, nullptr>("onEnter"), LuaBind::Field<&Hold2::isDown>("isDown"),
              LuaBind::Field<&Hold2::isEnter>("isEnter"));
