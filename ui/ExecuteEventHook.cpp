// The global execute event, the name table and the dispatcher's hook.
#include "ui/ExecuteEventHook.h"

#include "platform/canvas/EventHandlers.h"
#include "util/StopGameCleaner.h"

#include <typeindex>
#include <unordered_map>

using namespace Ostrel::Events;

namespace
{

// Forwards the UI dispatcher's deliveries to one global event, naming each by the type of its
// handler interface. Install() hands DispatchHook to the dispatcher; the hook checks for
// listeners, looks up the name and goes on to TriggerExecuteEvent or ExecuteOnNullHandler. All of
// them share one static pointer, which OnExecuteEvent() fills on demand, SetOnExecuteEvent()
// replaces and ClearStaticStates() empties. A reference from OnExecuteEvent() must therefore not
// be kept across either of the last two.
std::unique_ptr<ExecuteEvent>& Event()
{
    static std::unique_ptr<ExecuteEvent> s_onExecuteEvent;
    return s_onExecuteEvent;
}

const std::unordered_map<std::type_index, std::string>& HandlerTypeToNameDic()
{
    // The keys are the interface types themselves and the match is exact: typeid(IDropHandler)
    // gives "Drop", while the type of a component that implements it is not found.
    static const std::unordered_map<std::type_index, std::string> s_handlerTypeToNameDic = {
        {typeid(IPointerEnterHandler), "PointerEnter"},
        {typeid(IPointerExitHandler), "PointerExit"},
        {typeid(IPointerDownHandler), "PointerDown"},
        {typeid(IPointerUpHandler), "PointerUp"},
        {typeid(IPointerClickHandler), "PointerClick"},
        {typeid(IBeginDragHandler), "BeginDrag"},
        {typeid(IInitializePotentialDragHandler), "InitializePotentialDrag"},
        {typeid(IDragHandler), "Drag"},
        {typeid(IEndDragHandler), "EndDrag"},
        {typeid(IDropHandler), "Drop"},
        {typeid(IScrollHandler), "Scroll"},
        {typeid(IUpdateSelectedHandler), "UpdateSelected"},
        {typeid(ISelectHandler), "Select"},
        {typeid(IDeselectHandler), "Deselect"},
        {typeid(IMoveHandler), "Move"},
        {typeid(ISubmitHandler), "Submit"},
        {typeid(ICancelHandler), "Cancel"},
    };
    return s_handlerTypeToNameDic;
}

// The dynamic_cast crosses from the interface to the Component part of the same object. A handler
// that is no Component yields null, and TriggerExecuteEvent then raises nothing.
void DispatchHook(const std::type_info& handlerType, IEventSystemHandler* handler, BaseEventData& eventData)
{
    // Nothing to tell without a listener: the common case costs one test.
    const std::unique_ptr<ExecuteEvent>& event = Event();
    // Reads the pointer directly, because OnExecuteEvent() would create an event just to find it
    // empty.
    if (event == nullptr || event->ListenerCount() == 0)
        return;
    if (handler != nullptr)
        ExecuteEventHook::TriggerExecuteEvent(ExecuteEventHook::GetEventName(handlerType),
                                              dynamic_cast<Ostrel::Component*>(handler), eventData);
    else
        ExecuteEventHook::ExecuteOnNullHandler(ExecuteEventHook::GetEventName(handlerType), eventData);
}

} // namespace

void ExecuteEventHook::Install()
{
    // The static initialiser runs once, so repeated Install() calls register the reset a single
    // time, while the hook itself is set on each call.
    [[maybe_unused]] static const bool s_resetRegistered = StopGameCleaner::Register(&ClearStaticStates);
    ExecuteEvents::SetExecuteHook(&DispatchHook);
}

// Only the hook goes; the event and its listeners stay and are used again after another Install().
void ExecuteEventHook::Uninstall()
{
    ExecuteEvents::SetExecuteHook(nullptr);
}

ExecuteEvent& ExecuteEventHook::OnExecuteEvent()
{
    if (Event() == nullptr)
        Event() = std::make_unique<ExecuteEvent>();
    return *Event();
}

// Takes ownership and destroys the previous event with its listeners. Null is allowed: the next
// OnExecuteEvent() makes a fresh one.
void ExecuteEventHook::SetOnExecuteEvent(std::unique_ptr<ExecuteEvent> event)
{
    Event() = std::move(event);
}

const std::string& ExecuteEventHook::GetEventName(const std::type_info& handlerType)
{
    // Static, because the function returns a reference and the fallback must outlive the call.
    static const std::string s_empty;
    const auto& names = HandlerTypeToNameDic();
    auto found = names.find(handlerType);
    return found != names.end() ? found->second : s_empty;
}

bool ExecuteEventHook::TriggerExecuteEvent(const std::string& name, Ostrel::Component* handler,
                                           BaseEventData& eventData)
{
    if (handler == nullptr || handler->IsDestroyed())
        return false;
    OnExecuteEvent().Invoke(name, handler, &eventData);
    return true;
}

void ExecuteEventHook::ExecuteOnNullHandler(const std::string& name, BaseEventData& eventData)
{
    OnExecuteEvent().Invoke(name, nullptr, &eventData);
}

void ExecuteEventHook::ClearStaticStates()
{
    // The new one is made on first use, so that no engine object outlives
    // the stop.
    Event().reset();
}
