// The event data that the UI input handling hands to the listeners of its
// events: the base record, the pointer record (press, release, click, drag,
// scroll) and the axis record (moves with keys or pad). Owned by the code
// that raises the event (OwnedObject); listeners hold them by handle.
#pragma once

#include "platform/engine/OwnedObject.h"
#include "platform/engine/Vector2.h"

namespace Ostrel::Events
{

class BaseEventData : public OwnedObject
{
public:
    BaseEventData() = default;

    // A listener that took the event marks it used.
    bool Used() const { return m_used; }
    void Use() { m_used = true; }

private:
    bool m_used = false;
};

class PointerEventData : public BaseEventData
{
public:
    PointerEventData() = default;

    int PointerId() const { return m_pointerId; }
    void SetPointerId(int id) { m_pointerId = id; }
    const Vector2& Position() const { return m_position; }
    void SetPosition(const Vector2& position) { m_position = position; }

private:
    int m_pointerId = 0;
    Vector2 m_position;
};

class AxisEventData : public BaseEventData
{
public:
    AxisEventData() = default;

    const Vector2& MoveVector() const { return m_moveVector; }
    void SetMoveVector(const Vector2& move) { m_moveVector = move; }

private:
    Vector2 m_moveVector;
};

} // namespace Ostrel::Events
