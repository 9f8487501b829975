// The handler interfaces through which the event system delivers pointer,
// drag, scroll, selection and navigation events to components, and
// ExecuteEvents, which finds and calls them: on an object, the components
// that implement the interface (behaviours only while active and enabled);
// up the event chain (the object and its ancestors), the first object that
// has one. One function per interface (an EventFunction) hands the event
// to a handler.
//
// A hook, installed by the layer that observes the UI traffic, is told of
// every handler about to take an event (with the interface and the
// component) and of every delivery that found no handler (with a null
// component). Without a hook the dispatch does nothing more. Main thread
// only.
#pragma once

#include "platform/engine/EventData.h"

#include <typeinfo>
#include <vector>

namespace Ostrel
{
class Component;
class SceneObject;
class Transform;
} // namespace Ostrel

namespace Ostrel::Events
{

class IEventSystemHandler
{
public:
    virtual ~IEventSystemHandler() = default;
};

class IPointerEnterHandler : public virtual IEventSystemHandler
{
public:
    virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};

class IPointerExitHandler : public virtual IEventSystemHandler
{
public:
    virtual void OnPointerExit(PointerEventData& eventData) = 0;
};

class IPointerDownHandler : public virtual IEventSystemHandler
{
public:
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};

class IPointerUpHandler : public virtual IEventSystemHandler
{
public:
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};

class IPointerClickHandler : public virtual IEventSystemHandler
{
public:
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};

class IInitializePotentialDragHandler : public virtual IEventSystemHandler
{
public:
    virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};

class IBeginDragHandler : public virtual IEventSystemHandler
{
public:
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};

class IDragHandler : public virtual IEventSystemHandler
{
public:
    virtual void OnDrag(PointerEventData& eventData) = 0;
};

class IEndDragHandler : public virtual IEventSystemHandler
{
public:
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};

class IDropHandler : public virtual IEventSystemHandler
{
public:
    virtual void OnDrop(PointerEventData& eventData) = 0;
};

class IScrollHandler : public virtual IEventSystemHandler
{
public:
    virtual void OnScroll(PointerEventData& eventData) = 0;
};

class IUpdateSelectedHandler : public virtual IEventSystemHandler
{
public:
    virtual void OnUpdateSelected(BaseEventData& eventData) = 0;
};

class ISelectHandler : public virtual IEventSystemHandler
{
public:
    virtual void OnSelect(BaseEventData& eventData) = 0;
};

class IDeselectHandler : public virtual IEventSystemHandler
{
public:
    virtual void OnDeselect(BaseEventData& eventData) = 0;
};

class IMoveHandler : public virtual IEventSystemHandler
{
public:
    virtual void OnMove(AxisEventData& eventData) = 0;
};

class ISubmitHandler : public virtual IEventSystemHandler
{
public:
    virtual void OnSubmit(BaseEventData& eventData) = 0;
};

class ICancelHandler : public virtual IEventSystemHandler
{
public:
    virtual void OnCancel(BaseEventData& eventData) = 0;
};

// Hands one event to one handler.
template <class T> using EventFunction = void (*)(T& handler, BaseEventData& eventData);

class ExecuteEvents
{
public:
    // handler is the handler (a component) about to take the event, null
    // when a delivery found none; handlerType is the interface.
    using ExecuteHook = void (*)(const std::type_info& handlerType, IEventSystemHandler* handler,
                                 BaseEventData& eventData);
    static void SetExecuteHook(ExecuteHook hook) { s_hook = hook; }
    static ExecuteHook GetExecuteHook() { return s_hook; }

    // The typed functions: each tells the hook, then calls the handler's
    // operation. A pointer or axis handler given other event data throws
    // std::invalid_argument.
    static void PointerEnterHandler(IPointerEnterHandler& handler, BaseEventData& eventData);
    static void PointerExitHandler(IPointerExitHandler& handler, BaseEventData& eventData);
    static void PointerDownHandler(IPointerDownHandler& handler, BaseEventData& eventData);
    static void PointerUpHandler(IPointerUpHandler& handler, BaseEventData& eventData);
    static void PointerClickHandler(IPointerClickHandler& handler, BaseEventData& eventData);
    static void InitializePotentialDragHandler(IInitializePotentialDragHandler& handler,
                                               BaseEventData& eventData);
    static void BeginDragHandler(IBeginDragHandler& handler, BaseEventData& eventData);
    static void DragHandler(IDragHandler& handler, BaseEventData& eventData);
    static void EndDragHandler(IEndDragHandler& handler, BaseEventData& eventData);
    static void DropHandler(IDropHandler& handler, BaseEventData& eventData);
    static void ScrollHandler(IScrollHandler& handler, BaseEventData& eventData);
    static void UpdateSelectedHandler(IUpdateSelectedHandler& handler, BaseEventData& eventData);
    static void SelectHandler(ISelectHandler& handler, BaseEventData& eventData);
    static void DeselectHandler(IDeselectHandler& handler, BaseEventData& eventData);
    static void MoveHandler(IMoveHandler& handler, BaseEventData& eventData);
    static void SubmitHandler(ISubmitHandler& handler, BaseEventData& eventData);
    static void CancelHandler(ICancelHandler& handler, BaseEventData& eventData);

    // Calls functor on each handler of target, in component order; a
    // handler that throws is logged and the next one runs. With no handler
    // and executeOnNullHandler set, tells the hook of the miss. Answers
    // whether target had a handler. A null target has none.
    template <class T>
    static bool ExecuteEx(SceneObject* target, BaseEventData& eventData, EventFunction<T> functor,
                          bool executeOnNullHandler);
    template <class T>
    static bool Execute(SceneObject* target, BaseEventData& eventData, EventFunction<T> functor)
    {
        return ExecuteEx(target, eventData, functor, true);
    }
    // Walks the event chain from root up and stops at the first object
    // with a handler, which it answers. When none has one, tells the hook
    // once and answers null.
    template <class T>
    static SceneObject* ExecuteHierarchy(SceneObject* root, BaseEventData& eventData,
                                         EventFunction<T> functor);
    // Tells the hook that a delivery of handlerType found no handler.
    static void ExecuteOnNullHandler(const std::type_info& handlerType, BaseEventData& eventData);

    // Whether obj has a handler of T that would take an event now.
    template <class T> static bool CanHandleEvent(SceneObject* obj);
    // The first object of root's event chain that can handle T, or null.
    template <class T> static SceneObject* GetEventHandler(SceneObject* root);
    // root and its ancestors, root first.
    static void GetEventChain(SceneObject* root, std::vector<Transform*>& eventChain);

private:
    static inline ExecuteHook s_hook = nullptr;
};

} // namespace Ostrel::Events
