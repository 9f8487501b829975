// The end arrows of a scroll view.
#include "ui/ScrollArrow.h"

#include "luabridge/LuaBind.h"
#include "platform/canvas/ScrollRect.h"
#include "platform/engine/RectLayoutTransform.h"

namespace
{

constexpr float kEpsilon = 0.000001f;

// An active arrow hides when hideNow, an inactive one shows when showNow.
void Follow(Ostrel::SceneObject* arrow, bool free, bool hideNow, bool showNow)
{
    // Each arrow is optional; an unassigned one is skipped.
    if (arrow == nullptr)
        return;
    // Here free means that the content fits along this axis: the arrow is hidden whatever the
    // position. Otherwise SetActive is called only on a change, and when neither condition holds
    // the arrow keeps its state.
    if (free)
        arrow->SetActive(false);
    else if (arrow->ActiveSelf() && hideNow)
        arrow->SetActive(false);
    else if (!arrow->ActiveSelf() && showNow)
        arrow->SetActive(true);
}

} // namespace

void ScrollArrow::Start()
{
    // An m_listener of 0 stands for not subscribed, which keeps a repeated Start from adding a
    // second listener.
    if (auto* scroll = GetSceneObject()->GetComponent<Ostrel::UI::ScrollRect>(); scroll != nullptr && m_listener == 0)
        m_listener = scroll->OnValueChanged().AddListener(
            [this](const Ostrel::Vector2& position) { OnScrollValueChanged(position); });
    UpdateArrows();
}

void ScrollArrow::OnEnable()
{
    // Reads the position directly and needs no listener, so the arrows are right even if this runs
    // before Start has subscribed.
    UpdateArrows();
}

void ScrollArrow::OnDestroy()
{
    // The listener captures this, so it has to be removed before the component goes away.
    if (auto* scroll = GetSceneObject()->GetComponent<Ostrel::UI::ScrollRect>())
        scroll->OnValueChanged().RemoveListener(m_listener);
    m_listener = 0;
    UIBehaviour::OnDestroy();
}

// Feeds the current position through the same path as a scroll event, for the moments when no
// event has been raised. Without a scroll view the arrows stay as they are.
void ScrollArrow::UpdateArrows()
{
    if (const auto* scroll = GetSceneObject()->GetComponent<Ostrel::UI::ScrollRect>())
        OnScrollValueChanged({scroll->HorizontalNormalizedPosition(), scroll->VerticalNormalizedPosition()});
}

void ScrollArrow::OnScrollValueChanged(const Ostrel::Vector2& position)
{
    // Both axes start as free, so a scroll view lacking its viewport or content hides all four
    // arrows.
    bool horizontalFree = true;
    bool verticalFree = true;
    const auto* scroll = GetSceneObject()->GetComponent<Ostrel::UI::ScrollRect>();
    const Ostrel::RectLayoutTransform* viewport = scroll != nullptr ? scroll->Viewport() : nullptr;
    const Ostrel::RectLayoutTransform* content = scroll != nullptr ? scroll->Content() : nullptr;
    if (viewport != nullptr && content != nullptr)
    {
        const Ostrel::Rect view = viewport->GetRect();
        const Ostrel::Rect inner = content->GetRect();
        // Equal sizes count as fitting: a 300 wide view over 300 wide content shows no side
        // arrows, while 301 wide content allows them.
        horizontalFree = view.width >= inner.width;
        verticalFree = view.height >= inner.height;
    }
    const float x = position.x;
    const float y = position.y;
    // At x = 0 the left arrow hides and the right one shows; at 0.5 both show; at 1 only the left
    // one does.
    Follow(m_LeftArrow.Get(), horizontalFree, x < kEpsilon, x > kEpsilon);
    Follow(m_RightArrow.Get(), horizontalFree, x - 1.0f > -kEpsilon, x - 1.0f < -kEpsilon);
    Follow(m_TopArrow.Get(), verticalFree, y <= kEpsilon, y > kEpsilon);
    Follow(m_BottomArrow.Get(), verticalFree, y - 1.0f > -kEpsilon, y - 1.0f < -kEpsilon);
}

namespace
{

// The member pointer is a template argument, so each arrow gets its own plain function, which the
// property binding takes as its getter. SetArrow does the same for setters.
template <Ostrel::Handle<Ostrel::SceneObject> ScrollArrow::*Member>
Ostrel::SceneObject* ArrowOf(ScrollArrow& arrow)
{
    return (arrow.*Member).Get();
}
template <Ostrel::Handle<Ostrel::SceneObject> ScrollArrow::*Member>
void SetArrow(ScrollArrow& arrow, Ostrel::SceneObject* obj)
{
    // Only stores the object. Its visibility follows at the next scroll event, enable or
    // UpdateArrows call.
    arrow.*Member = obj;
}

} // namespace

KT_BIND_CLASS(ScrollArrow, Ostrel::Events::UIBehaviour, "Ostrel.UI.ScrollArrow", true,
              LuaBind::Property<&ArrowOf<&ScrollArrow::m_LeftArrow>, &SetArrow<&ScrollArrow::m_LeftArrow>>(
                  "LeftArrow"),
              LuaBind::Property<&ArrowOf<&ScrollArrow::m_RightArrow>, &SetArrow<&ScrollArrow::m_RightArrow>>(
                  "RightArrow"),
              LuaBind::Property<&ArrowOf<&ScrollArrow::m_TopArrow>, &SetArrow<&ScrollArrow::m_TopArrow>>(
                  "TopArrow"),
              LuaBind::Property<&ArrowOf<&ScrollArrow::m_BottomArrow>, &SetArrow<&ScrollArrow::m_BottomArrow>>(
                  "BottomArrow"));
