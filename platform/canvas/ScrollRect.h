// ScrollRect: a scroll view over a content rectangle seen through a viewport
// (the view's own rectangle when none is set), scrolling horizontally,
// vertically or both. Its position is a normalised point (0 to 1 on each
// axis, 0 at the left and bottom edge of the content): with a content that
// is a child of the view rectangle the position follows the content's
// anchored position and setting it moves the content (an axis on which the
// content is no larger than the view reads 0, or 1 once the content lies
// left of or below the view); without one the position is stored as given.
// The value-changed event is raised when the position changes, also when a
// script moved the content directly (seen at the late update). A vertical
// scrollbar follows the vertical position and moves it. The velocity is
// kept for scripts: the stand-in has no drag inertia. Main thread only.
#pragma once

#include "platform/canvas/UIBehaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/PersistentEvent.h"
#include "platform/engine/Vector2.h"

namespace Ostrel
{
class RectLayoutTransform;
}

namespace Ostrel::UI
{

class Scrollbar;

class ScrollRect : public Events::UIBehaviour
{
public:
    using ScrollRectEvent = Events::PersistentEvent<Vector2>;

    ScrollRect() = default;

    bool Horizontal() const { return m_horizontal; }
    void SetHorizontal(bool value) { m_horizontal = value; }
    bool Vertical() const { return m_vertical; }
    void SetVertical(bool value) { m_vertical = value; }

    RectLayoutTransform* Content() const { return m_content.Get(); }
    void SetContent(RectLayoutTransform* content);
    // As set (may be null).
    RectLayoutTransform* Viewport() const { return m_viewport.Get(); }
    void SetViewport(RectLayoutTransform* viewport);
    // The viewport, or the view's own rectangle without one.
    RectLayoutTransform* ViewRect() const;

    // Clamped to 0..1 on each axis.
    Vector2 NormalizedPosition() const;
    void SetNormalizedPosition(const Vector2& position);
    float HorizontalNormalizedPosition() const { return NormalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float value);
    float VerticalNormalizedPosition() const { return NormalizedPosition().y; }
    void SetVerticalNormalizedPosition(float value);

    const Vector2& Velocity() const { return m_velocity; }
    void SetVelocity(const Vector2& velocity) { m_velocity = velocity; }

    Scrollbar* VerticalScrollbar() const { return m_verticalScrollbar.Get(); }
    // Listens to the new bar (and no more to the old one) and gives it the
    // current vertical position.
    void SetVerticalScrollbar(Scrollbar* scrollbar);

    ScrollRectEvent& OnValueChanged() { return m_onValueChanged; }

protected:
    void LateUpdate() override;
    void OnDestroy() override;

private:
    // The content's lower-left and upper-right corners and the view's, in
    // the view's own space; false when the content is not a child of it.
    bool Bounds(Vector2& contentMin, Vector2& contentMax, Vector2& viewMin, Vector2& viewMax) const;
    float AxisPosition(int axis) const;
    // Moves the content (or stores the value) without raising the event.
    void PlaceAxis(int axis, float value);
    // Raises the event and updates the scrollbar when the position differs
    // from the one last told.
    void Announce();

    bool m_horizontal = true;
    bool m_vertical = true;
    Handle<RectLayoutTransform> m_content;
    Handle<RectLayoutTransform> m_viewport;
    Vector2 m_storedPosition{0.0f, 1.0f};
    Vector2 m_toldPosition{0.0f, 1.0f};
    Vector2 m_velocity;
    Handle<Scrollbar> m_verticalScrollbar;
    Events::PersistentEventBase::ListenerId m_scrollbarListener = 0;
    ScrollRectEvent m_onValueChanged;
};

} // namespace Ostrel::UI
