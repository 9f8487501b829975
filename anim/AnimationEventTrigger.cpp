// The clip-event forwarder to onTrigger and its Lua description.
#include "anim/AnimationEventTrigger.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"

namespace OstrelAssist
{

// Relays a string to script listeners through one event that is made on demand. Execute, called
// directly or by way of ReceiveMessage, invokes the event if it exists, while onTrigger makes it.
// Lua gets the event through TriggerEventOf, so reading the property is already enough to create
// it.
void AnimationEventTrigger::Execute(const std::string& param)
{
    if (m_event != nullptr)
        m_event->Invoke(param);
}

AnimationTriggeredEvent& AnimationEventTrigger::onTrigger()
{
    if (m_event == nullptr)
        m_event = std::make_unique<AnimationTriggeredEvent>();
    // Once made, m_event is never reset or replaced, so the reference holds for the component's
    // life.
    return *m_event;
}

bool AnimationEventTrigger::ReceiveMessage(const std::string& method, const std::string& text)
{
    // The match is exact; another name returns false and leaves the event alone.
    if (method != "Execute")
        return false;
    Execute(text);
    return true;
}

} // namespace OstrelAssist

namespace
{

using OstrelAssist::AnimationEventTrigger;

Ostrel::Events::PersistentEventBase* TriggerEventOf(AnimationEventTrigger& trigger)
{
    return &trigger.onTrigger();
}

} // namespace

KT_BIND_CLASS(AnimationEventTrigger, LuaOstrelEventHandler, "OstrelAssist.AnimationEventTrigger", true,
              LuaBind::Method<&AnimationEventTrigger::Execute>("Execute"),
              LuaBind::Property<&TriggerEventOf, nullptr>("onTrigger"));
