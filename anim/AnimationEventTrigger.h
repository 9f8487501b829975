// AnimationEventTrigger: forwards a clip event (method "Execute") or a
// script's call to the Lua listeners of onTrigger, with the event's string.
// The event is made when a script first reads onTrigger; before that,
// Execute does nothing. Main thread only.
#pragma once

#include "luabridge/CustomOstrelEvent.h"
#include "luabridge/HostType.h"
#include "luabridge/LuaOstrelEventHandler.h"
#include "platform/engine/MessageDelivery.h"

#include <memory>
#include <string>

namespace OstrelAssist
{

class AnimationTriggeredEvent : public CustomOstrelEvent<std::string>
{
};

class AnimationEventTrigger : public LuaOstrelEventHandler, public Ostrel::MessageReceiver
{
public:
    void Execute(const std::string& param);

    // Made on first use.
    AnimationTriggeredEvent& onTrigger();

    bool ReceiveMessage(const std::string& method, const std::string& text) override;

private:
    std::unique_ptr<AnimationTriggeredEvent> m_event;
};

} // namespace OstrelAssist

KT_HOST_TYPE(OstrelAssist::AnimationEventTrigger);
