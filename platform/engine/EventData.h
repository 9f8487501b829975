// The event data that the UI input handling hands to the listeners of its
// events: the base record, the ray-cast hit, the pointer record (press,
// release, click, drag, scroll, hover) and the axis record (moves with keys
// or pad). Owned by the code that raises the event (OwnedObject); listeners
// hold them by handle. The objects a record names are held weakly.
#pragma once

#include "platform/engine/Handle.h"
#include "platform/engine/OwnedObject.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"

#include <vector>

namespace Ostrel
{
class Camera;
}

namespace Ostrel::Events
{

class BaseRaycaster;

class BaseEventData : public OwnedObject
{
public:
    BaseEventData() = default;

    // A listener that took the event marks it used; the input module clears
    // the mark before each delivery.
    bool Used() const { return m_used; }
    void Use() { m_used = true; }
    void Reset() { m_used = false; }

private:
    bool m_used = false;
};

// One hit of a ray cast through a screen point: the object hit, the ray
// caster that found it and its place in the draw order.
struct RaycastResult
{
    Handle<SceneObject> sceneObject;
    Handle<BaseRaycaster> module;
    float distance = 0.0f;
    int index = 0;
    int depth = 0;
    int sortingOrder = 0;
    Vector2 screenPosition;
    Vector3 worldPosition;

    bool IsValid() const { return sceneObject.Get() != nullptr && module.Get() != nullptr; }
};

enum class InputButton
{
    Left = 0,
    Right = 1,
    Middle = 2,
};

class PointerEventData : public BaseEventData
{
public:
    PointerEventData() = default;

    int PointerId() const { return m_pointerId; }
    void SetPointerId(int id) { m_pointerId = id; }
    const Vector2& Position() const { return m_position; }
    void SetPosition(const Vector2& position) { m_position = position; }
    const Vector2& Delta() const { return m_delta; }
    void SetDelta(const Vector2& delta) { m_delta = delta; }
    const Vector2& PressPosition() const { return m_pressPosition; }
    void SetPressPosition(const Vector2& position) { m_pressPosition = position; }
    const Vector2& ScrollDelta() const { return m_scrollDelta; }
    void SetScrollDelta(const Vector2& delta) { m_scrollDelta = delta; }
    InputButton Button() const { return m_button; }
    void SetButton(InputButton button) { m_button = button; }

    // The object under the pointer (the first hit), the object that took the
    // press (its down or click handler), the object hit at the press, and
    // the object that takes the drag.
    SceneObject* PointerEnter() const { return m_pointerEnter.Get(); }
    void SetPointerEnter(SceneObject* obj) { m_pointerEnter = obj; }
    SceneObject* PointerPress() const { return m_pointerPress.Get(); }
    // The previous press becomes the last press when the object changes.
    void SetPointerPress(SceneObject* obj);
    SceneObject* LastPress() const { return m_lastPress.Get(); }
    SceneObject* RawPointerPress() const { return m_rawPointerPress.Get(); }
    void SetRawPointerPress(SceneObject* obj) { m_rawPointerPress = obj; }
    SceneObject* PointerDrag() const { return m_pointerDrag.Get(); }
    void SetPointerDrag(SceneObject* obj) { m_pointerDrag = obj; }
    // The objects the pointer is inside of, in the order it entered them.
    std::vector<Handle<SceneObject>>& Hovered() { return m_hovered; }

    const RaycastResult& PointerCurrentRaycast() const { return m_currentRaycast; }
    void SetPointerCurrentRaycast(const RaycastResult& hit) { m_currentRaycast = hit; }
    const RaycastResult& PointerPressRaycast() const { return m_pressRaycast; }
    void SetPointerPressRaycast(const RaycastResult& hit) { m_pressRaycast = hit; }
    // The cameras of the ray casters of the current hit and of the press
    // hit; null for screen-space overlay canvases.
    Camera* EnterEventCamera() const { return m_enterEventCamera.Get(); }
    void SetEnterEventCamera(const Handle<Camera>& camera) { m_enterEventCamera = camera; }
    Camera* PressEventCamera() const { return m_pressEventCamera.Get(); }
    void SetPressEventCamera(const Handle<Camera>& camera) { m_pressEventCamera = camera; }

    bool EligibleForClick() const { return m_eligibleForClick; }
    void SetEligibleForClick(bool value) { m_eligibleForClick = value; }
    int ClickCount() const { return m_clickCount; }
    void SetClickCount(int count) { m_clickCount = count; }
    float ClickTime() const { return m_clickTime; }
    void SetClickTime(float time) { m_clickTime = time; }
    bool UseDragThreshold() const { return m_useDragThreshold; }
    void SetUseDragThreshold(bool value) { m_useDragThreshold = value; }
    bool Dragging() const { return m_dragging; }
    void SetDragging(bool value) { m_dragging = value; }

    bool IsPointerMoving() const { return m_delta.SqrMagnitude() > 0.0f; }
    bool IsScrolling() const { return m_scrollDelta.SqrMagnitude() > 0.0f; }

private:
    int m_pointerId = 0;
    Vector2 m_position;
    Vector2 m_delta;
    Vector2 m_pressPosition;
    Vector2 m_scrollDelta;
    InputButton m_button = InputButton::Left;
    Handle<SceneObject> m_pointerEnter;
    Handle<SceneObject> m_pointerPress;
    Handle<SceneObject> m_lastPress;
    Handle<SceneObject> m_rawPointerPress;
    Handle<SceneObject> m_pointerDrag;
    std::vector<Handle<SceneObject>> m_hovered;
    RaycastResult m_currentRaycast;
    RaycastResult m_pressRaycast;
    Handle<Camera> m_enterEventCamera;
    Handle<Camera> m_pressEventCamera;
    bool m_eligibleForClick = false;
    int m_clickCount = 0;
    float m_clickTime = 0.0f;
    bool m_useDragThreshold = true;
    bool m_dragging = false;
};

inline void PointerEventData::SetPointerPress(SceneObject* obj)
{
    if (m_pointerPress.Get() != obj)
    {
        m_lastPress = m_pointerPress;
        m_pointerPress = obj;
    }
}

enum class MoveDirection
{
    Left = 0,
    Up = 1,
    Right = 2,
    Down = 3,
    None = 4,
};

class AxisEventData : public BaseEventData
{
public:
    AxisEventData() = default;

    const Vector2& MoveVector() const { return m_moveVector; }
    void SetMoveVector(const Vector2& move) { m_moveVector = move; }
    MoveDirection MoveDir() const { return m_moveDir; }
    void SetMoveDir(MoveDirection direction) { m_moveDir = direction; }

private:
    Vector2 m_moveVector;
    MoveDirection m_moveDir = MoveDirection::None;
};

} // namespace Ostrel::Events
