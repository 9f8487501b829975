// ExecuteEventHook: the client's side of the UI dispatcher's hook. Every UI
// event the dispatcher delivers raises the global execute event with the
// event's name (from the table of the seventeen handler interfaces), the
// handling component and the event data; a delivery that found no handler
// raises it with a null component. Scripts get the event through the
// script library and add Lua listeners to it. Install, at start-up, puts
// the hook into the dispatcher; the game stop replaces the event with a
// new empty one. Main thread only.
#pragma once

#include "luabridge/CustomOstrelEvent.h"
#include "platform/engine/Component.h"
#include "platform/engine/EventData.h"

#include <memory>
#include <string>
#include <typeinfo>

class ExecuteEvent : public CustomOstrelEvent<std::string, Ostrel::Component*, Ostrel::Events::BaseEventData*>
{
};

class ExecuteEventHook
{
public:
    // Puts the hook into the dispatcher (and registers the stop's reset).
    static void Install();
    // Takes the hook out of the dispatcher.
    static void Uninstall();

    // The global event, made on first use.
    static ExecuteEvent& OnExecuteEvent();
    static void SetOnExecuteEvent(std::unique_ptr<ExecuteEvent> event);

    // The handler interface's event name; empty for one not in the table.
    static const std::string& GetEventName(const std::type_info& handlerType);
    // With a live handler: raises the event with (name, handler, eventData)
    // and answers true; otherwise false.
    static bool TriggerExecuteEvent(const std::string& name, Ostrel::Component* handler,
                                    Ostrel::Events::BaseEventData& eventData);
    // Raises the event with (name, nil, eventData).
    static void ExecuteOnNullHandler(const std::string& name, Ostrel::Events::BaseEventData& eventData);

    // Replaces the event by a new empty one (made on next use), dropping
    // every listener.
    static void ClearStaticStates();
};
