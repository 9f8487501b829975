// The long-press gesture and its Lua description.
#include "ui/LongPress.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/Time.h"

using Ostrel::Events::PointerEventData;

// Counts from now, so elapsed time is meaningful before the first press.
void LongPress::Start()
{
    pressDownTime = Ostrel::Time::ScaledTime();
}

void LongPress::Update()
{
    // The boundary belongs to the click: with delay 0.2, exactly 0.2 seconds held is not yet a
    // long press, while 0.21 is.
    if (!isToInvoke || Ostrel::Time::ScaledTime() - pressDownTime <= delay)
        return;
    // Cleared before the event is raised, so that one press raises it once and a handler can arm
    // the flag again.
    isToInvoke = false;
    onPress.Invoke();
}

void LongPress::OnPointerDown(PointerEventData& /*eventData*/)
{
    isToInvoke = true;
    pressDownTime = Ostrel::Time::ScaledTime();
}

void LongPress::OnPointerUp(PointerEventData& /*eventData*/)
{
    isToInvoke = false;
    // Tests the time alone and not isToInvoke, which is why a release after leaving the element
    // can still click.
    if (Ostrel::Time::ScaledTime() - pressDownTime <= delay)
        onClick.Invoke();
}

void LongPress::OnPointerExit(PointerEventData& /*eventData*/)
{
    isToInvoke = false;
}

namespace
{

Ostrel::Events::PersistentEventBase* LongPressOnPress(LongPress& press)
{
    return &press.onPress;
}
Ostrel::Events::PersistentEventBase* LongPressOnClick(LongPress& press)
{
    return &press.onClick;
}

} // namespace

KT_BIND_CLASS(LongPress, LuaOstrelEventHandler, "LongPress", true,
              LuaBind::Property<&LongPressOnPress, nullptr>("onPress"),
              LuaBind::Property<&LongPressOnClick, nullptr>("onClick"),
              LuaBind::Field<&LongPress::delay>("delay"),
              LuaBind::Field<&LongPress::isToInvoke>("isToInvoke"),
              LuaBind::Field<&LongPress::pressDownTime>("pressDownTime"));
