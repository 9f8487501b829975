// Paged snapping of a scroll view.
#include "ui/CenterOnChild.h"

#include "luabridge/LuaBind.h"
#include "luabridge/LuaException.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/FloatMath.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"

#include <algorithm>
#include <cmath>
#include <string>

using Ostrel::Events::InputButton;
using Ostrel::Events::PointerEventData;

// Moves the view in two stages: the index setters, steps and drag end choose an index, and
// ReCenter turns it into a target position that Update then approaches frame by frame. ReCenter
// raises the center event as soon as the index differs from the last one announced, while the end
// event waits until Update arrives. m_bAdjusting is the switch between them: ReCenter sets it, and
// a drag start or an arrival clears it. Update also tracks the content's velocity when nothing is
// adjusting, because OnEndDrag needs it for the throw.
void CenterOnChild::Awake()
{
    if (m_scrollRect.Get() == nullptr)
        m_scrollRect = GetSceneObject()->GetComponent<Ostrel::UI::ScrollRect>();
}

void CenterOnChild::Start()
{
    realAdjustTime = adjustTime;
}

// Counted afresh on each call, so pages switched on or off at run time count at once. An index
// therefore counts active pages and is not a child position: with the second of four children
// inactive, there are 3 pages and index 1 is the third child.
int CenterOnChild::ChildCount() const
{
    const Ostrel::UI::ScrollRect* scroll = m_scrollRect.Get();
    const Ostrel::RectLayoutTransform* content = scroll != nullptr ? scroll->Content() : nullptr;
    if (content == nullptr)
        return 0;
    int count = 0;
    for (int i = 0; i < content->ChildCount(); ++i)
    {
        if (content->GetChild(i)->GetSceneObject()->ActiveSelf())
            ++count;
    }
    return count;
}

int CenterOnChild::ScrollAxis() const
{
    const Ostrel::UI::ScrollRect* scroll = m_scrollRect.Get();
    if (scroll == nullptr)
        return -1;
    if (scroll->Horizontal())
        return 0;
    return scroll->Vertical() ? 1 : -1;
}

// Accepts any page, even one past n = pages minus MoveCount. ReCenter caps the resulting position.
bool CenterOnChild::ValidIndex(int index) const
{
    const int children = ChildCount();
    if (index >= 0 && index < children)
        return true;
    Ostrel::EngineLog::LogWarning("invalid curChildIndex " + std::to_string(index) + ", value should >= 0 and < " +
                                  std::to_string(children));
    return false;
}

void CenterOnChild::SetCurChildIndex(int index)
{
    if (!ValidIndex(index) || index == m_curChildIndex)
        return;
    m_curChildIndex = index;
    ReCenter();
}

// Unlike SetCurChildIndex, this centers again on the current index, which brings back a view that
// has moved away from it. The center event stays silent then, since the index has not changed.
void CenterOnChild::ForceCenter(int index)
{
    if (!ValidIndex(index))
        return;
    m_curChildIndex = index;
    ReCenter();
}

void CenterOnChild::ForceCenterImmediately(int index)
{
    if (!ValidIndex(index))
        return;
    // Lasts for one adjusting Update, which jumps to the target instead of smoothing and clears
    // the flag. The move is thus made in the next Update, not inside this call.
    moveImmediately = true;
    m_curChildIndex = index;
    ReCenter();
}

void CenterOnChild::ReCenter()
{
    // The last MoveCount pages fill the view at position 1, so there are n steps between the ends.
    // With 5 pages and MoveCount 2, n is 3: index 1 gives 0.333, and index 4 would give 1.333 and
    // is capped at 1. When all pages fit, n is 0 or less and the target is 0, which also avoids
    // the division.
    const int n = ChildCount() - MoveCount;
    // In floating point: an integer quotient would snap to the ends only.
    m_targetNormalizePosition =
        n <= 0 ? 0.0f : std::min(static_cast<float>(m_curChildIndex) / static_cast<float>(n), 1.0f);
    m_bAdjusting = true;
    if (m_curChildIndex != m_lastChildIndex)
    {
        // Stored before the event is raised, so a handler that centers again on the same index
        // does not raise it a second time.
        m_lastChildIndex = m_curChildIndex;
        m_centerChangeEvent.Invoke(m_curChildIndex);
    }
}

void CenterOnChild::MoveNext()
{
    // Put back to the full time first, because an earlier shortened step leaves its fraction here.
    realAdjustTime = adjustTime;
    const int children = ChildCount();
    const int n = children - MoveCount;
    if (m_curChildIndex < n)
    {
        m_curChildIndex += MoveCount;
        // A step past the end stops at n and takes a proportional time. With 10 pages, MoveCount 3
        // and index 6, n is 7: the index becomes 9, the time is (10 - 9) / 3 of adjustTime for the
        // one page really moved, and the index ends at 7. The zero test guards the division, as
        // scripts can write MoveCount.
        if (m_curChildIndex > n && MoveCount != 0)
        {
            // The part of a full step really moved.
            realAdjustTime = adjustTime * static_cast<float>(children - m_curChildIndex) /
                             static_cast<float>(MoveCount);
            m_curChildIndex = n;
        }
    }
    ReCenter();
}

void CenterOnChild::MovePrev()
{
    realAdjustTime = adjustTime;
    if (m_curChildIndex >= 1)
    {
        const int old = m_curChildIndex;
        m_curChildIndex -= MoveCount;
        // The same shortening at the start: from index 2 with MoveCount 3 the index would be -1,
        // so the view moves 2 pages in 2/3 of adjustTime and stops at 0.
        if (m_curChildIndex < 0 && MoveCount != 0)
        {
            realAdjustTime = adjustTime * static_cast<float>(old) / static_cast<float>(MoveCount);
            m_curChildIndex = 0;
        }
    }
    ReCenter();
}

void CenterOnChild::OnBeginDrag(PointerEventData& eventData)
{
    if (eventData.Button() != InputButton::Left)
        return;
    // Stops Update from writing the position, which would otherwise pull the content against the
    // drag.
    m_bAdjusting = false;
    m_beginPosition = eventData.Position();
}

void CenterOnChild::OnEndDrag(PointerEventData& eventData)
{
    Ostrel::UI::ScrollRect* scroll = m_scrollRect.Get();
    const Ostrel::RectLayoutTransform* content = scroll != nullptr ? scroll->Content() : nullptr;
    if (eventData.Button() != InputButton::Left || content == nullptr)
        return;
    const int axis = ScrollAxis();
    float p = 0.0f;
    if (axis >= 0)
    {
        const float v = axis == 0 ? m_Velocity.x : m_Velocity.y;
        // The distance covered while slowing evenly from v to rest is v * t / 2, with v * dampTime
        // as t here. A velocity of 800 and a dampTime of 0.5 give 100, which on a content 1000
        // long adds 0.1 to the position.
        const float thrown = dampTime > 0.0f ? v * dampTime * dampTime * 0.5f : 0.0f;
        const Ostrel::Rect rect = content->GetRect();
        const float extent = axis == 0 ? rect.width : rect.height;
        const float position =
            axis == 0 ? scroll->HorizontalNormalizedPosition() : scroll->VerticalNormalizedPosition();
        // A content of no size takes no throw (no division by 0).
        p = std::clamp(position + (extent != 0.0f ? thrown / extent : 0.0f), 0.0f, 1.0f);
    }
    const int n = ChildCount() - MoveCount;
    if (n > 0)
    {
        // Halves to even, as the default rounding mode does.
        const auto step = static_cast<int>(std::nearbyint((p - m_targetNormalizePosition) * static_cast<float>(n)));
        // Steps are counted from the last target, not from zero. With n = 4, index 1 (target 0.25)
        // and a landing position of 0.62, the difference is 1.48 steps, rounded to 1, so the index
        // becomes 2.
        m_curChildIndex = std::clamp(m_curChildIndex + step, 0, n);
    }
    else
        m_curChildIndex = n < 0 ? n : 0;
    ReCenter();
}

void CenterOnChild::Update()
{
    Ostrel::UI::ScrollRect* scroll = m_scrollRect.Get();
    const Ostrel::RectLayoutTransform* content = scroll != nullptr ? scroll->Content() : nullptr;
    if (content == nullptr)
        return;
    const float dt = Ostrel::Time::DeltaTime();
    // A frame without elapsed time is skipped, as its velocity would divide by zero.
    if (dt > 0.0f)
    {
        const Ostrel::Vector2 position = content->AnchoredPosition();
        // Previous minus current, so content moving towards negative coordinates has a positive
        // velocity. Blending evens out single frames: at dt = 0.02 the new sample weighs 20
        // percent.
        m_Velocity = Ostrel::Vector2::Lerp(m_Velocity, (m_PrevPosition - position) * (1.0f / dt), dt * 10.0f);
        m_PrevPosition = position;
    }
    if (!m_bAdjusting)
        return;
    const int axis = ScrollAxis();
    const float current = axis == 0   ? scroll->HorizontalNormalizedPosition()
                          : axis == 1 ? scroll->VerticalNormalizedPosition()
                                      : 0.0f;
    float next = moveImmediately ? m_targetNormalizePosition
                                 : Ostrel::FloatMath::SmoothDamp(current, m_targetNormalizePosition, m_speed,
                                                                 realAdjustTime, dt);
    moveImmediately = false;
    const bool arrived = std::fabs(next - m_targetNormalizePosition) < 0.001f;
    if (arrived)
    {
        // Lands exactly on the target, since smoothing alone would leave a remainder. The flag is
        // cleared and the position written before the end event, so a handler can start another
        // adjustment without it being cancelled here.
        next = m_targetNormalizePosition;
        m_bAdjusting = false;
    }
    if (axis == 0)
        scroll->SetHorizontalNormalizedPosition(next);
    else if (axis == 1)
        scroll->SetVerticalNormalizedPosition(next);
    if (arrived)
        m_adjustEndEvent.Invoke();
}

namespace
{

Ostrel::Events::PersistentEventBase* CenterChangeOf(CenterOnChild& center)
{
    return &center.onCenterChange();
}
Ostrel::Events::PersistentEventBase* AdjustEndOf(CenterOnChild& center)
{
    return &center.onAdjustEnd();
}
void BeginDragFromLua(CenterOnChild& center, PointerEventData* eventData)
{
    // The C++ handler takes a reference, so a nil event must become a Lua argument error before it
    // is dereferenced.
    if (eventData == nullptr)
        throw LuaArgError(2, "Ostrel.Events.PointerEventData", LuaArgError::Kind::ExpectedType);
    center.OnBeginDrag(*eventData);
}
void EndDragFromLua(CenterOnChild& center, PointerEventData* eventData)
{
    if (eventData == nullptr)
        throw LuaArgError(2, "Ostrel.Events.PointerEventData", LuaArgError::Kind::ExpectedType);
    center.OnEndDrag(*eventData);
}

} // namespace

KT_BIND_CLASS(CenterOnChild, Ostrel::Events::UIBehaviour, "Ostrel.UI.CenterOnChild", true,
              LuaBind::Property<&CenterOnChild::curChildIndex, &CenterOnChild::SetCurChildIndex>("curChildIndex"),
              LuaBind::Property<&CenterChangeOf, nullptr>("onCenterChange"),
              LuaBind::Property<&AdjustEndOf, nullptr>("onAdjustEnd"),
              LuaBind::Field<&CenterOnChild::MoveCount>("MoveCount"),
              LuaBind::Field<&CenterOnChild::dampTime>("dampTime"),
              LuaBind::Field<&CenterOnChild::nextChildThreshold>("nextChildThreshold"),
              LuaBind::Field<&CenterOnChild::adjustTime>("adjustTime"),
              LuaBind::Field<&CenterOnChild::m_Velocity>("m_Velocity"),
              LuaBind::Method<&CenterOnChild::ForceCenter>("ForceCenter"),
              LuaBind::Method<&CenterOnChild::ForceCenterImmediately>("ForceCenterImmediately"),
              LuaBind::Method<&CenterOnChild::MoveNext>("MoveNext"),
              LuaBind::Method<&CenterOnChild::MovePrev>("MovePrev"),
              LuaBind::Extension<&BeginDragFromLua>("OnBeginDrag"),
              LuaBind::Extension<&EndDragFromLua>("OnEndDrag"));
