// EventSystem: the UI package's dispatcher. The one enabled most recently is
// current; each frame it lets the input module on its object process input.
// It keeps the selected object (select and deselect events on change) and
// ray-casts: RaycastAll asks every active ray caster and sorts the hits
// topmost first: higher canvas sorting order first, then greater depth.
//
// PointerInputModule keeps one pointer record per pointer id (touches by
// finger id, the mouse buttons as -1, -2 and -3) and turns presses,
// releases, moves and scrolls into events by the rules written down in
// docs/engine-standin.md; a pointer is over a UI object while its record
// has an entered object. StandaloneInputModule feeds it from the engine's
// input. Main thread only.
#pragma once

#include "platform/canvas/GraphicRaycaster.h"
#include "platform/canvas/UIBehaviour.h"
#include "platform/engine/EventData.h"
#include "platform/engine/Handle.h"

#include <map>
#include <memory>
#include <vector>

namespace Ostrel::Events
{

class EventSystem;

class BaseInputModule : public UIBehaviour
{
public:
    // One frame of input, called by the current event system.
    virtual void Process() = 0;
    // Whether the pointer's last known position lies over a UI object.
    virtual bool IsPointerOverGameObject(int /*pointerId*/) const { return false; }

protected:
    BaseInputModule() = default;

    // The event system on this object, null when there is none or it is
    // not active.
    EventSystem* GetEventSystem() const;
    // The first hit, or an empty one.
    static RaycastResult FindFirstRaycast(const std::vector<RaycastResult>& candidates);
    // Pointer exits on the objects left and enters on the objects entered
    // between the pointer's entered object and newEnterTarget, below their
    // common ancestor.
    static void HandlePointerExitAndEnter(PointerEventData& currentPointerData, SceneObject* newEnterTarget);
};

class PointerInputModule : public BaseInputModule
{
public:
    static constexpr int kMouseLeftId = -1;
    static constexpr int kMouseRightId = -2;
    static constexpr int kMouseMiddleId = -3;

    bool IsPointerOverGameObject(int pointerId) const override;
    // The pointer's record, or null when the module has none.
    PointerEventData* GetLastPointerEventData(int pointerId) const;

protected:
    PointerInputModule() = default;

    // The pointer's record, made when missing (created tells).
    PointerEventData& GetPointerData(int pointerId, bool& created);
    void RemovePointerData(int pointerId);
    // Ray-casts at the record's position into its current hit and the
    // cameras of its hits.
    void UpdateCurrentRaycast(PointerEventData& pointerEvent);

    // A press and/or a release of a pointer at its current hit. A touch
    // release also leaves every object the pointer was in. Answers the
    // object that took a click on release, or null.
    SceneObject* ProcessPress(PointerEventData& pointerEvent, bool pressed, bool released, bool isTouch);
    void ProcessMove(PointerEventData& pointerEvent);
    void ProcessDrag(PointerEventData& pointerEvent);
    void ProcessScroll(PointerEventData& pointerEvent);
    // A press on an object without a select handler (or with another one)
    // clears the selection.
    void DeselectIfSelectionChanged(SceneObject* currentOverGo, BaseEventData& pointerEvent);

private:
    std::map<int, std::unique_ptr<PointerEventData>> m_pointerData;
};

class StandaloneInputModule : public PointerInputModule
{
public:
    StandaloneInputModule() = default;

    // The selected object's update, then the frame's touches (indirect ones
    // left out) or, when there are none and a mouse is present, the mouse
    // buttons; then, unless the update was used, a move and then submit and
    // cancel for the selected object.
    void Process() override;
    // A press and release at one screen point, as a touch: the object that
    // took the click, or null.
    SceneObject* ProcessClick(const Vector2& screenPosition);

private:
    bool SendUpdateEventToSelectedObject();
    bool ProcessTouchEvents();
    void ProcessMouseEvent();
    // A move when the "Horizontal" and "Vertical" axes point out of the dead
    // zone anew (from rest, or turned back); held axes do not repeat.
    bool SendMoveEventToSelectedObject();
    bool SendSubmitEventToSelectedObject();
    // The record of a button (-1, -2, -3), taking position, delta, wheel
    // and current hit from the left button's record.
    PointerEventData& GetMouseButtonData(int pointerId, InputButton button, const PointerEventData& left);

    Vector2 m_lastMoveVector;
};

class EventSystem : public UIBehaviour
{
public:
    EventSystem() = default;

    // Input is processed before the ordinary behaviours' updates, so they
    // see this frame's pointers over the UI.
    int ExecutionOrder() const override { return -1000; }

    static EventSystem* Current() { return s_current.Get(); }
    static void SetCurrent(EventSystem* system) { s_current = system; }

    void RaycastAll(const Vector2& screenPosition, std::vector<RaycastResult>& raycastResults) const;
    // Whether the pointer with that id (a finger id, or -1, -2, -3 for the
    // mouse buttons) was over a UI object when the input module last saw
    // it; false without an input module.
    bool IsPointerOverGameObject(int pointerId) const;
    // The input module on this object, or null.
    BaseInputModule* CurrentInputModule() const;
    // A press and release at a screen point through the standalone module
    // on this object: the object that took the click, null without one or
    // when nothing did.
    SceneObject* Click(const Vector2& screenPosition);

    SceneObject* CurrentSelectedGameObject() const { return m_currentSelected.Get(); }
    // Deselects the old object and selects the new one (select and deselect
    // events); ignored while a change is under way.
    void SetSelectedGameObject(SceneObject* selected, BaseEventData& pointer);
    void SetSelectedGameObject(SceneObject* selected);
    bool AlreadySelecting() const { return m_selectionGuard; }

    // Pixels a press must travel before a drag begins.
    int PixelDragThreshold() const { return m_pixelDragThreshold; }
    void SetPixelDragThreshold(int pixels) { m_pixelDragThreshold = pixels; }
    bool SendNavigationEvents() const { return m_sendNavigationEvents; }
    void SetSendNavigationEvents(bool send) { m_sendNavigationEvents = send; }

protected:
    void OnEnable() override { s_current = this; }
    void Update() override;

private:
    static inline Handle<EventSystem> s_current;
    Handle<SceneObject> m_currentSelected;
    bool m_selectionGuard = false;
    int m_pixelDragThreshold = 10;
    bool m_sendNavigationEvents = true;
};

} // namespace Ostrel::Events
