// The seventeen trigger components: each receives one UI event and raises
// its onTrigger event, with the pointer or axis event data or without
// arguments, so that scripts can listen to any UI event of an object. Their
// Lua listeners live in the component's own store. Main thread only.
#pragma once

#include "luabridge/CustomOstrelEvent.h"
#include "luabridge/HostType.h"
#include "luabridge/LuaOstrelEventHandler.h"
#include "platform/canvas/EventHandlers.h"
#include "platform/engine/PersistentEvent.h"

#include <memory>

namespace Ostrel::Events
{

// A trigger whose event is made with the component.
#define KT_EVENT_TRIGGER(Name, Interface, Operation, Data, EventType)                                        \
    class Name : public LuaOstrelEventHandler, public Interface                                              \
    {                                                                                                        \
    public:                                                                                                  \
        using TriggerEvent = EventType;                                                                      \
        Name() = default;                                                                                    \
        TriggerEvent& OnTrigger() { return onTrigger; }                                                      \
        void Operation(Data& eventData) override;                                                            \
                                                                                                             \
    private:                                                                                                 \
        TriggerEvent onTrigger;                                                                              \
    };

// Each use makes a class that inherits the Lua listener store and the one dispatcher interface
// whose method it overrides. The last argument fixes what listeners receive: a PointerEventData
// pointer for the pointer, drag, drop and scroll events, an AxisEventData pointer for move, and
// nothing for the rest. The source file must raise the event with those same arguments; for
// example, DropTrigger declares OnDrop(PointerEventData&) and its body passes &eventData. An event
// type with two template arguments would need an alias first, because the preprocessor splits
// macro arguments at the comma between them.
KT_EVENT_TRIGGER(PointerEnterTrigger, IPointerEnterHandler, OnPointerEnter, PointerEventData,
                 CustomOstrelEvent<PointerEventData*>)
KT_EVENT_TRIGGER(PointerExitTrigger, IPointerExitHandler, OnPointerExit, PointerEventData,
                 CustomOstrelEvent<PointerEventData*>)
KT_EVENT_TRIGGER(PointerDownTrigger, IPointerDownHandler, OnPointerDown, PointerEventData,
                 CustomOstrelEvent<PointerEventData*>)
KT_EVENT_TRIGGER(PointerUpTrigger, IPointerUpHandler, OnPointerUp, PointerEventData,
                 CustomOstrelEvent<PointerEventData*>)
KT_EVENT_TRIGGER(InitializePotentialDragTrigger, IInitializePotentialDragHandler, OnInitializePotentialDrag,
                 PointerEventData, CustomOstrelEvent<PointerEventData*>)
KT_EVENT_TRIGGER(BeginDragTrigger, IBeginDragHandler, OnBeginDrag, PointerEventData,
                 CustomOstrelEvent<PointerEventData*>)
KT_EVENT_TRIGGER(DragTrigger, IDragHandler, OnDrag, PointerEventData, CustomOstrelEvent<PointerEventData*>)
KT_EVENT_TRIGGER(EndDragTrigger, IEndDragHandler, OnEndDrag, PointerEventData,
                 CustomOstrelEvent<PointerEventData*>)
KT_EVENT_TRIGGER(DropTrigger, IDropHandler, OnDrop, PointerEventData, CustomOstrelEvent<PointerEventData*>)
KT_EVENT_TRIGGER(ScrollTrigger, IScrollHandler, OnScroll, PointerEventData,
                 CustomOstrelEvent<PointerEventData*>)
KT_EVENT_TRIGGER(MoveTrigger, IMoveHandler, OnMove, AxisEventData, CustomOstrelEvent<AxisEventData*>)
KT_EVENT_TRIGGER(SelectTrigger, ISelectHandler, OnSelect, BaseEventData, CustomOstrelEvent<>)
KT_EVENT_TRIGGER(DeselectTrigger, IDeselectHandler, OnDeselect, BaseEventData, CustomOstrelEvent<>)
KT_EVENT_TRIGGER(UpdateSelectedTrigger, IUpdateSelectedHandler, OnUpdateSelected, BaseEventData,
                 CustomOstrelEvent<>)
KT_EVENT_TRIGGER(SubmitTrigger, ISubmitHandler, OnSubmit, BaseEventData, CustomOstrelEvent<>)
KT_EVENT_TRIGGER(CancelTrigger, ICancelHandler, OnCancel, BaseEventData, CustomOstrelEvent<>)

#undef KT_EVENT_TRIGGER

// The click trigger's event is the engine's plain one, made on first read.
class PointerClickTrigger : public LuaOstrelEventHandler, public IPointerClickHandler
{
public:
    using TriggerEvent = PersistentEvent<PointerEventData*>;

    // Leaves the event pointer null, so a component that nobody clicks or reads never allocates an
    // event.
    PointerClickTrigger() = default;

    // Gives the event, making it when it is missing, so callers need no null test. It is not const
    // because the first call may set the pointer. The reference stays good until the component is
    // destroyed, since no method replaces the event once it exists.
    TriggerEvent& OnTrigger();
    // Raises the event with the address of eventData, making the event first if need be, so a
    // click that precedes every script access needs no special case.
    void OnPointerClick(PointerEventData& eventData) override;

private:
    // Null until the first OnTrigger() call, and owned by the component, which destroys it along
    // with any listeners it holds. Other code in the class should go through OnTrigger() instead
    // of dereferencing this. The unique_ptr also makes the class non-copyable.
    std::unique_ptr<TriggerEvent> onTrigger;
};

} // namespace Ostrel::Events

// These lines stand after the namespace has closed, so they use fully qualified names. The source
// file binds the same set of components to Lua; a new trigger therefore needs a line here, a
// binding there and a handler body.
KT_HOST_TYPE(Ostrel::Events::PointerEnterTrigger);
KT_HOST_TYPE(Ostrel::Events::PointerExitTrigger);
KT_HOST_TYPE(Ostrel::Events::PointerDownTrigger);
KT_HOST_TYPE(Ostrel::Events::PointerUpTrigger);
// Listed like the others although its class is written by hand: its OnTrigger() has the same
// shape, so the shared getter in the source file works for it too.
KT_HOST_TYPE(Ostrel::Events::PointerClickTrigger);
KT_HOST_TYPE(Ostrel::Events::InitializePotentialDragTrigger);
KT_HOST_TYPE(Ostrel::Events::BeginDragTrigger);
KT_HOST_TYPE(Ostrel::Events::DragTrigger);
KT_HOST_TYPE(Ostrel::Events::EndDragTrigger);
KT_HOST_TYPE(Ostrel::Events::DropTrigger);
KT_HOST_TYPE(Ostrel::Events::ScrollTrigger);
KT_HOST_TYPE(Ostrel::Events::MoveTrigger);
KT_HOST_TYPE(Ostrel::Events::SelectTrigger);
KT_HOST_TYPE(Ostrel::Events::DeselectTrigger);
KT_HOST_TYPE(Ostrel::Events::UpdateSelectedTrigger);
KT_HOST_TYPE(Ostrel::Events::SubmitTrigger);
KT_HOST_TYPE(Ostrel::Events::CancelTrigger);
