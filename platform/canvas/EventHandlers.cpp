// Delivery of UI events to handler components: the typed functions, the
// handler lists, the event chain and the hook.
#include "platform/canvas/EventHandlers.h"

#include "platform/engine/Behaviour.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"

#include <stdexcept>
#include <string>

namespace Ostrel::Events
{

namespace
{

// Delivers an event in two stages: the target's willing handlers are collected first, then a typed
// function is called on each, which tells the hook, checks the event data's type and calls the
// interface's operation. The hierarchy walk repeats this upward until an object had a handler,
// while the query functions apply the same willingness test without calling anything. The hook
// pointer is the one piece of state shared between calls. The macros at both ends stamp out the
// functions and template instances per interface.
template <class D> D& ValidateEventData(BaseEventData& eventData)
{
    // The pointer form of the cast gives null on a mismatch, which lets the message name both the
    // type that came and the type wanted; a reference cast would throw std::bad_cast instead.
    D* typed = dynamic_cast<D*>(&eventData);
    if (typed == nullptr)
        throw std::invalid_argument(std::string("Invalid type: ") + typeid(eventData).name() +
                                    " passed to event expecting " + typeid(D).name());
    return *typed;
}

// Tells the hook, when one is installed, of a handler about to take an event.
template <class T> void Notify(T& handler, BaseEventData& eventData)
{
    // typeid(T) is the interface, not the component's class, so the hook can tell apart the events
    // of a component that implements several interfaces.
    if (ExecuteEvents::ExecuteHook hook = ExecuteEvents::GetExecuteHook())
        hook(typeid(T), &handler, eventData);
}

// A handler takes events while it exists and, when it is a behaviour, while
// it is active and enabled.
bool ShouldSendToComponent(Component* component)
{
    // The cast gives null for a component that is not a behaviour; such a component has no enabled
    // state and takes events.
    const auto* behaviour = dynamic_cast<const Behaviour*>(component);
    return behaviour == nullptr || behaviour->IsActiveAndEnabled();
}

} // namespace

// The hook is told before the data is checked, so it also sees an event whose type is then
// rejected. Under ExecuteEx the exception of a rejected event is logged and the next handler still
// runs.
#define KT_TYPED_HANDLER(Name, Interface, Operation, Data)                                                   \
    void ExecuteEvents::Name(Interface& handler, BaseEventData& eventData)                                   \
    {                                                                                                        \
        Notify(handler, eventData);                                                                          \
        handler.Operation(ValidateEventData<Data>(eventData));                                               \
    }

// The last argument is the data type the operation needs. Where it is BaseEventData the check
// cannot fail; a pointer or axis type makes it a real one.
KT_TYPED_HANDLER(PointerEnterHandler, IPointerEnterHandler, OnPointerEnter, PointerEventData)
KT_TYPED_HANDLER(PointerExitHandler, IPointerExitHandler, OnPointerExit, PointerEventData)
KT_TYPED_HANDLER(PointerDownHandler, IPointerDownHandler, OnPointerDown, PointerEventData)
KT_TYPED_HANDLER(PointerUpHandler, IPointerUpHandler, OnPointerUp, PointerEventData)
KT_TYPED_HANDLER(PointerClickHandler, IPointerClickHandler, OnPointerClick, PointerEventData)
KT_TYPED_HANDLER(InitializePotentialDragHandler, IInitializePotentialDragHandler, OnInitializePotentialDrag,
                 PointerEventData)
KT_TYPED_HANDLER(BeginDragHandler, IBeginDragHandler, OnBeginDrag, PointerEventData)
KT_TYPED_HANDLER(DragHandler, IDragHandler, OnDrag, PointerEventData)
KT_TYPED_HANDLER(EndDragHandler, IEndDragHandler, OnEndDrag, PointerEventData)
KT_TYPED_HANDLER(DropHandler, IDropHandler, OnDrop, PointerEventData)
KT_TYPED_HANDLER(ScrollHandler, IScrollHandler, OnScroll, PointerEventData)
KT_TYPED_HANDLER(UpdateSelectedHandler, IUpdateSelectedHandler, OnUpdateSelected, BaseEventData)
KT_TYPED_HANDLER(SelectHandler, ISelectHandler, OnSelect, BaseEventData)
KT_TYPED_HANDLER(DeselectHandler, IDeselectHandler, OnDeselect, BaseEventData)
KT_TYPED_HANDLER(MoveHandler, IMoveHandler, OnMove, AxisEventData)
KT_TYPED_HANDLER(SubmitHandler, ISubmitHandler, OnSubmit, BaseEventData)
KT_TYPED_HANDLER(CancelHandler, ICancelHandler, OnCancel, BaseEventData)

#undef KT_TYPED_HANDLER

template <class T>
bool ExecuteEvents::ExecuteEx(SceneObject* target, BaseEventData& eventData, EventFunction<T> functor,
                              bool executeOnNullHandler)
{
    // Taken first: a handler may change the object's components.
    std::vector<Handle<Component>> handlers;
    // A null target leaves the list empty and so counts as a miss.
    if (target != nullptr)
    {
        for (T* candidate : target->GetComponents<T>())
        {
            auto* component = dynamic_cast<Component*>(candidate);
            if (ShouldSendToComponent(component))
                handlers.emplace_back(component);
        }
    }
    // ExecuteHierarchy passes false here, otherwise the hook would hear of a miss for each
    // ancestor passed on the way up.
    if (handlers.empty() && executeOnNullHandler)
        ExecuteOnNullHandler(typeid(T), eventData);
    for (const Handle<Component>& held : handlers)
    {
        // An earlier handler may have destroyed this component. Being active is not tested again:
        // one that was disabled since the list was taken still gets the event.
        Component* component = held.Get();
        if (component == nullptr)
            continue;
        // Guards each handler separately. Exceptions not derived from std::exception pass through
        // to the caller and end the delivery.
        try
        {
            // The list holds components, so the interface has to be found again with a dynamic
            // cast.
            functor(*dynamic_cast<T*>(component), eventData);
        }
        catch (const std::exception& e)
        {
            EngineLog::LogException(e.what());
        }
    }
    // Tells whether handlers were found, not whether they succeeded: true even when each of them
    // threw.
    return !handlers.empty();
}

template <class T>
SceneObject* ExecuteEvents::ExecuteHierarchy(SceneObject* root, BaseEventData& eventData,
                                             EventFunction<T> functor)
{
    // The step to the parent happens only after an object without handlers, so no handler has run
    // yet that could have changed the chain being walked.
    for (Transform* t = root != nullptr ? root->GetTransform() : nullptr; t != nullptr; t = t->Parent())
    {
        // Held: a handler may destroy the object that took the event.
        const Handle<SceneObject> obj(t->GetSceneObject());
        // Null when the handler destroyed the object; the event was still delivered, so no miss is
        // reported.
        if (ExecuteEx(obj.Get(), eventData, functor, false))
            return obj.Get();
    }
    // Reached when the whole chain, or a null root, had no handler.
    ExecuteOnNullHandler(typeid(T), eventData);
    return nullptr;
}

void ExecuteEvents::ExecuteOnNullHandler(const std::type_info& handlerType, BaseEventData& eventData)
{
    // The null handler is what marks a miss for the hook.
    if (s_hook != nullptr)
        s_hook(handlerType, nullptr, eventData);
}

template <class T> bool ExecuteEvents::CanHandleEvent(SceneObject* obj)
{
    if (obj == nullptr)
        return false;
    // Uses the same test as ExecuteEx, so the answer matches what a delivery at this moment would
    // find.
    for (T* candidate : obj->GetComponents<T>())
    {
        if (ShouldSendToComponent(dynamic_cast<Component*>(candidate)))
            return true;
    }
    return false;
}

template <class T> SceneObject* ExecuteEvents::GetEventHandler(SceneObject* root)
{
    // Nothing is called during this walk, so plain pointers suffice where ExecuteHierarchy needs a
    // handle.
    for (Transform* t = root != nullptr ? root->GetTransform() : nullptr; t != nullptr; t = t->Parent())
    {
        if (CanHandleEvent<T>(t->GetSceneObject()))
            return t->GetSceneObject();
    }
    return nullptr;
}

void ExecuteEvents::GetEventChain(SceneObject* root, std::vector<Transform*>& eventChain)
{
    // A reused vector loses its old entries; a null root leaves it empty.
    eventChain.clear();
    for (Transform* t = root != nullptr ? root->GetTransform() : nullptr; t != nullptr; t = t->Parent())
        eventChain.push_back(t);
}

// The template bodies are in this source file, so other sources can link only against the
// instances made here. A new interface needs a line in this list as well as a typed function
// above.
#define KT_INSTANTIATE(Interface)                                                                            \
    template bool ExecuteEvents::ExecuteEx<Interface>(SceneObject*, BaseEventData&,                          \
                                                      EventFunction<Interface>, bool);                       \
    template SceneObject* ExecuteEvents::ExecuteHierarchy<Interface>(SceneObject*, BaseEventData&,           \
                                                                     EventFunction<Interface>);              \
    template bool ExecuteEvents::CanHandleEvent<Interface>(SceneObject*);                                    \
    template SceneObject* ExecuteEvents::GetEventHandler<Interface>(SceneObject*);

KT_INSTANTIATE(IPointerEnterHandler)
KT_INSTANTIATE(IPointerExitHandler)
KT_INSTANTIATE(IPointerDownHandler)
KT_INSTANTIATE(IPointerUpHandler)
KT_INSTANTIATE(IPointerClickHandler)
KT_INSTANTIATE(IInitializePotentialDragHandler)
KT_INSTANTIATE(IBeginDragHandler)
KT_INSTANTIATE(IDragHandler)
KT_INSTANTIATE(IEndDragHandler)
KT_INSTANTIATE(IDropHandler)
KT_INSTANTIATE(IScrollHandler)
KT_INSTANTIATE(IUpdateSelectedHandler)
KT_INSTANTIATE(ISelectHandler)
KT_INSTANTIATE(IDeselectHandler)
KT_INSTANTIATE(IMoveHandler)
KT_INSTANTIATE(ISubmitHandler)
KT_INSTANTIATE(ICancelHandler)

#undef KT_INSTANTIATE

} // namespace Ostrel::Events
