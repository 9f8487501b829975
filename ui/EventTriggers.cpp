// The trigger components and their Lua descriptions.
#include "ui/EventTriggers.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"

namespace Ostrel::Events
{

// Turns each UI event call into an Invoke of the component's own onTrigger event, then exposes
// that event to Lua as a property with a getter and no setter. Two macros write most handler
// bodies: one passes the address of the event data, the other drops it, and the choice has to fit
// the event type the header gives the component. The click component is written out by hand
// because its event is made on demand, so its handler and the Lua getter both go through
// OnTrigger().
#define KT_RAISE_WITH_DATA(Name, Operation, Data)                                                            \
    void Name::Operation(Data& eventData)                                                                    \
    {                                                                                                        \
        onTrigger.Invoke(&eventData);                                                                        \
    }
// For events declared as CustomOstrelEvent<>, which take no arguments. The override must still
// accept the data, so the parameter stays unnamed.
#define KT_RAISE(Name, Operation, Data)                                                                      \
    void Name::Operation(Data& /*eventData*/)                                                                \
    {                                                                                                        \
        onTrigger.Invoke();                                                                                  \
    }

// The third argument must equal the data type used in the header, or the definition matches no
// declared method. Listeners are handed the address of the caller's own object, not of a copy made
// here.
KT_RAISE_WITH_DATA(PointerEnterTrigger, OnPointerEnter, PointerEventData)
KT_RAISE_WITH_DATA(PointerExitTrigger, OnPointerExit, PointerEventData)
KT_RAISE_WITH_DATA(PointerDownTrigger, OnPointerDown, PointerEventData)
KT_RAISE_WITH_DATA(PointerUpTrigger, OnPointerUp, PointerEventData)
KT_RAISE_WITH_DATA(InitializePotentialDragTrigger, OnInitializePotentialDrag, PointerEventData)
KT_RAISE_WITH_DATA(BeginDragTrigger, OnBeginDrag, PointerEventData)
KT_RAISE_WITH_DATA(DragTrigger, OnDrag, PointerEventData)
KT_RAISE_WITH_DATA(EndDragTrigger, OnEndDrag, PointerEventData)
KT_RAISE_WITH_DATA(DropTrigger, OnDrop, PointerEventData)
KT_RAISE_WITH_DATA(ScrollTrigger, OnScroll, PointerEventData)
KT_RAISE_WITH_DATA(MoveTrigger, OnMove, AxisEventData)
KT_RAISE(SelectTrigger, OnSelect, BaseEventData)
KT_RAISE(DeselectTrigger, OnDeselect, BaseEventData)
KT_RAISE(UpdateSelectedTrigger, OnUpdateSelected, BaseEventData)
KT_RAISE(SubmitTrigger, OnSubmit, BaseEventData)
KT_RAISE(CancelTrigger, OnCancel, BaseEventData)

#undef KT_RAISE_WITH_DATA
#undef KT_RAISE

PointerClickTrigger::TriggerEvent& PointerClickTrigger::OnTrigger()
{
    // Whoever comes first makes the event, a script reading onTrigger or a click. Later calls find
    // the pointer set and return the same object, so listeners added earlier stay.
    if (onTrigger == nullptr)
        onTrigger = std::make_unique<TriggerEvent>();
    return *onTrigger;
}

void PointerClickTrigger::OnPointerClick(PointerEventData& eventData)
{
    // The pointer is still null if nobody has read the event, hence the accessor; a first click
    // then makes an event without listeners and raises it.
    OnTrigger().Invoke(&eventData);
}

} // namespace Ostrel::Events

namespace
{

// Returns the common base so that one getter template serves events of different argument types.
// The pointer refers to an object the component owns, so it is valid only as long as the
// component.
template <class T> Ostrel::Events::PersistentEventBase* TriggerOf(T& trigger)
{
    return &trigger.OnTrigger();
}

} // namespace

// The name is pasted into the Lua type name: DropTrigger becomes "Ostrel.Events.DropTrigger".
#define KT_BIND_TRIGGER(Name)                                                                                \
    KT_BIND_CLASS(Ostrel::Events::Name, LuaOstrelEventHandler, "Ostrel.Events." #Name, true,                 \
                  LuaBind::Property<&TriggerOf<Ostrel::Events::Name>, nullptr>("onTrigger"));

KT_BIND_TRIGGER(PointerEnterTrigger)
KT_BIND_TRIGGER(PointerExitTrigger)
KT_BIND_TRIGGER(PointerDownTrigger)
KT_BIND_TRIGGER(PointerUpTrigger)
KT_BIND_TRIGGER(PointerClickTrigger)
KT_BIND_TRIGGER(InitializePotentialDragTrigger)
KT_BIND_TRIGGER(BeginDragTrigger)
KT_BIND_TRIGGER(DragTrigger)
KT_BIND_TRIGGER(EndDragTrigger)
KT_BIND_TRIGGER(DropTrigger)
KT_BIND_TRIGGER(ScrollTrigger)
KT_BIND_TRIGGER(MoveTrigger)
KT_BIND_TRIGGER(SelectTrigger)
KT_BIND_TRIGGER(DeselectTrigger)
KT_BIND_TRIGGER(UpdateSelectedTrigger)
KT_BIND_TRIGGER(SubmitTrigger)
KT_BIND_TRIGGER(CancelTrigger)

#undef KT_BIND_TRIGGER
