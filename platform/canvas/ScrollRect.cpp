// Scroll views: the normalised position over the content, its event and the
// vertical scrollbar.
#include "platform/canvas/ScrollRect.h"

#include "platform/canvas/Scrollbar.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"

#include <algorithm>

namespace Ostrel::UI
{

namespace
{

float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// Axis 0 is x and any other value is y. The reference lets PlaceAxis change one component in
// place.
float& At(Vector2& v, int axis)
{
    return axis == 0 ? v.x : v.y;
}

float At(const Vector2& v, int axis)
{
    return axis == 0 ? v.x : v.y;
}

} // namespace

void ScrollRect::SetContent(RectLayoutTransform* content)
{
    m_content = content;
    // The new position counts as already told, so the swap alone raises no event at the next
    // Announce; only a later move does.
    m_toldPosition = NormalizedPosition();
}

void ScrollRect::SetViewport(RectLayoutTransform* viewport)
{
    m_viewport = viewport;
    m_toldPosition = NormalizedPosition();
}

RectLayoutTransform* ScrollRect::ViewRect() const
{
    if (RectLayoutTransform* viewport = m_viewport.Get())
        return viewport;
    // Null when the view's own transform is not a layout rectangle; Bounds then fails and the
    // stored position is used.
    return GetSceneObject() != nullptr ? dynamic_cast<RectLayoutTransform*>(GetTransform()) : nullptr;
}

bool ScrollRect::Bounds(Vector2& contentMin, Vector2& contentMax, Vector2& viewMin, Vector2& viewMax) const
{
    const RectLayoutTransform* content = m_content.Get();
    const RectLayoutTransform* view = ViewRect();
    // Anchors and offsets are relative to the direct parent, so they can be compared with the
    // view's corners only when the view is that parent. On failure the four outputs are left
    // unset.
    if (content == nullptr || view == nullptr || content->Parent() != view)
        return false;
    const Rect viewRect = view->GetRect();
    viewMin = {viewRect.x, viewRect.y};
    viewMax = {viewRect.x + viewRect.width, viewRect.y + viewRect.height};
    const Vector2 extent{viewRect.width, viewRect.height};
    contentMin = viewMin + Vector2::Scale(extent, content->AnchorMin()) + content->OffsetMin();
    contentMax = viewMin + Vector2::Scale(extent, content->AnchorMax()) + content->OffsetMax();
    return true;
}

float ScrollRect::AxisPosition(int axis) const
{
    Vector2 contentMin, contentMax, viewMin, viewMax;
    if (!Bounds(contentMin, contentMax, viewMin, viewMax))
        return At(m_storedPosition, axis);
    // The length of content that does not fit in the view. A content of 400 in a view of 100 hides
    // 300; with its lower edge 75 below the view's, the position is 75 / 300 = 0.25.
    const float hidden = (At(contentMax, axis) - At(contentMin, axis)) - (At(viewMax, axis) - At(viewMin, axis));
    // With nothing to scroll there is no length to divide by, so the position is one of the two
    // ends. The 0.001 margin keeps rounding noise from reading as 1.
    if (hidden <= 0.0001f)
        return At(viewMin, axis) > At(contentMin, axis) + 0.001f ? 1.0f : 0.0f;
    return Clamp01((At(viewMin, axis) - At(contentMin, axis)) / hidden);
}

Vector2 ScrollRect::NormalizedPosition() const
{
    return {AxisPosition(0), AxisPosition(1)};
}

void ScrollRect::PlaceAxis(int axis, float value)
{
    value = Clamp01(value);
    Vector2 contentMin, contentMax, viewMin, viewMax;
    if (!Bounds(contentMin, contentMax, viewMin, viewMax))
    {
        At(m_storedPosition, axis) = value;
        return;
    }
    const float hidden = (At(contentMax, axis) - At(contentMin, axis)) - (At(viewMax, axis) - At(viewMin, axis));
    // Content that fits stays where it is, whatever value is asked for.
    if (hidden <= 0.0001f)
        return;
    // The inverse of AxisPosition: the content's lower edge belongs value * hidden below the
    // view's. With 300 hidden, the edge at -75, the view at 0 and a value of 0.5, the target is
    // -150 and the shift -75.
    const float shift = (At(viewMin, axis) - value * hidden) - At(contentMin, axis);
    RectLayoutTransform* content = m_content.Get();
    Vector2 anchored = content->AnchoredPosition();
    At(anchored, axis) += shift;
    content->SetAnchoredPosition(anchored);
}

void ScrollRect::SetNormalizedPosition(const Vector2& position)
{
    // Both axes are placed before the single Announce, so listeners get one event with the final
    // point and not one for each axis.
    PlaceAxis(0, position.x);
    PlaceAxis(1, position.y);
    Announce();
}

void ScrollRect::SetHorizontalNormalizedPosition(float value)
{
    PlaceAxis(0, value);
    Announce();
}

void ScrollRect::SetVerticalNormalizedPosition(float value)
{
    PlaceAxis(1, value);
    Announce();
}

void ScrollRect::Announce()
{
    // Read back from the content, not taken from the request, so listeners hear the position
    // really reached after clamping or when the content could not move.
    const Vector2 position = NormalizedPosition();
    if (position.x == m_toldPosition.x && position.y == m_toldPosition.y)
        return;
    // Recorded before calling out, because setting the bar runs the listener that leads back into
    // this method. The nested call returns at once if the position has not moved since.
    m_toldPosition = position;
    if (Scrollbar* bar = m_verticalScrollbar.Get())
        bar->SetValue(position.y);
    m_onValueChanged.Invoke(position);
}

void ScrollRect::SetVerticalScrollbar(Scrollbar* scrollbar)
{
    // The old bar must be released while m_scrollbarListener still holds its id. A bar that is
    // already gone gives a null handle and needs no removal.
    if (Scrollbar* old = m_verticalScrollbar.Get())
        old->OnValueChanged().RemoveListener(m_scrollbarListener);
    m_scrollbarListener = 0;
    m_verticalScrollbar = scrollbar;
    if (scrollbar == nullptr)
        return;
    // Set silently and before listening, so attaching a bar neither raises the bar's event nor
    // moves the content.
    scrollbar->SetValueWithoutNotify(VerticalNormalizedPosition());
    // The listener captures this view by raw pointer, so it must be removed before the view goes;
    // OnDestroy does that.
    m_scrollbarListener =
        scrollbar->OnValueChanged().AddListener([this](const float& value) { SetVerticalNormalizedPosition(value); });
}

void ScrollRect::LateUpdate()
{
    Announce();
}

void ScrollRect::OnDestroy()
{
    // Passing null only detaches, leaving the bar without a callback into a destroyed view.
    SetVerticalScrollbar(nullptr);
    UIBehaviour::OnDestroy();
}

} // namespace Ostrel::UI
