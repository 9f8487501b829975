// Layout sizes taken from a referred rectangle.
#include "ui/ReferLayoutElement.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/canvas/LayoutRebuilder.h"
#include "platform/canvas/LayoutUtility.h"

#include <algorithm>

namespace Ostrel::UI
{

// Answers the layout system's size questions from another rectangle's layout and asks for a new
// layout when that rectangle or a setting changes. A notice from the content only sets m_bDirty;
// LateUpdate later turns it into a request through SetDirty, while changed settings call SetDirty
// directly. The layout pass then calls RebuildContent before MinSize and PreferredSize read the
// content. Listen and StopListening keep at most one subscription, tied to the time the element is
// enabled.
RectLayoutTransform* ReferLayoutElement::ReferRectTransform() const
{
    const RectContent* content = m_ReferRectContent.Get();
    return content != nullptr ? content->rectTransform() : nullptr;
}

void ReferLayoutElement::SetReferRectContent(RectContent* content)
{
    // Must come before Listen, which returns at once while a subscription is held and would leave
    // the element on the old content.
    StopListening();
    if (content != m_ReferRectContent.Get())
        m_ReferRectContent = content;
    // An inactive element only stores the content; OnEnable subscribes later.
    if (IsActive())
        Listen();
    SetDirty();
}

float ReferLayoutElement::MinSize(int axis) const
{
    const bool enableMin = axis == 0 ? m_EnableMinWidth : m_EnableMinHeight;
    const float min = axis == 0 ? m_MinWidth : m_MinHeight;
    const bool enableMax = axis == 0 ? m_EnableMaxWidth : m_EnableMaxHeight;
    const float max = axis == 0 ? m_MaxWidth : m_MaxHeight;
    const float bias = axis == 0 ? m_WidthBias : m_HeightBias;
    // An enabled minimum replaces the content's size and is not capped: minimum 50, maximum 40 and
    // bias 10 give 60.
    if (enableMin)
        return min + bias;
    if (const RectLayoutTransform* content = ReferRectTransform())
    {
        const float size = LayoutUtility::GetMinSize(*content, axis);
        // The cap applies before the bias: size 300, maximum 200 and bias 10 give 210, so the
        // result may exceed the maximum.
        return (enableMax ? std::min(size, max) : size) + bias;
    }
    return bias;
}

float ReferLayoutElement::PreferredSize(int axis) const
{
    const bool enableMax = axis == 0 ? m_EnableMaxWidth : m_EnableMaxHeight;
    const float max = axis == 0 ? m_MaxWidth : m_MaxHeight;
    const float bias = axis == 0 ? m_WidthBias : m_HeightBias;
    // Unlike in MinSize, an enabled minimum does not displace the content here.
    if (const RectLayoutTransform* content = ReferRectTransform())
    {
        const float size = LayoutUtility::GetPreferredSize(*content, axis);
        return (enableMax ? std::min(size, max) : size) + bias;
    }
    return MinSize(axis) + bias;
}

void ReferLayoutElement::RebuildContent()
{
    // Size changes during this rebuild may raise the content's notice. The listener only sets a
    // flag, so no new request is made from inside the running layout; it follows in a later
    // LateUpdate.
    if (RectLayoutTransform* content = ReferRectTransform())
        LayoutRebuilder::ForceRebuildLayoutImmediate(content);
}

void ReferLayoutElement::SetDirty()
{
    // Requests made while inactive are dropped, not queued; OnEnable makes a fresh one.
    if (IsActive())
        LayoutRebuilder::MarkLayoutForRebuild(dynamic_cast<RectLayoutTransform*>(GetTransform()));
}

void ReferLayoutElement::Listen()
{
    RectContent* content = m_ReferRectContent.Get();
    // Only one listener id can be held, so a second subscription would lose the first one's id and
    // could never be removed.
    if (bHasAddListner || content == nullptr)
        return;
    // The callback captures this, so it must be removed before the element goes away; OnDisable
    // and OnDestroy both do so. The content is kept beside the id because the id belongs to that
    // content's event.
    m_listener = content->onChanged().AddListener([this] { m_bDirty = true; });
    m_listenedContent = content;
    bHasAddListner = true;
}

void ReferLayoutElement::StopListening()
{
    if (!bHasAddListner)
        return;
    // If the content is already gone there is nothing to remove, but the flag is still cleared so
    // that Listen can work again.
    if (RectContent* content = m_listenedContent.Get())
        content->onChanged().RemoveListener(m_listener);
    m_listenedContent = nullptr;
    bHasAddListner = false;
}

void ReferLayoutElement::OnEnable()
{
    Listen();
    // The content may have changed while nobody listened, so a layout is requested without waiting
    // for a notice.
    SetDirty();
}

void ReferLayoutElement::OnDisable(DisableReason /*reason*/)
{
    SetDirty();
    StopListening();
}

void ReferLayoutElement::LateUpdate()
{
    if (!m_bDirty)
        return;
    // Cleared before the request, so a notice arriving during it is kept for the next LateUpdate.
    m_bDirty = false;
    SetDirty();
}

} // namespace Ostrel::UI

using Ostrel::UI::ReferLayoutElement;

// minWidth and minHeight bind the stored settings, not the computed MinWidth() and MinHeight():
// with an enabled minimum of 50 and a bias of 10, scripts read 50 while the layout gets 60.
KT_BIND_CLASS(
    ReferLayoutElement, Ostrel::Events::UIBehaviour, "Ostrel.UI.ReferLayoutElement", true,
    LuaBind::Property<&ReferLayoutElement::WidthBias, &ReferLayoutElement::SetWidthBias>("widthBias"),
    LuaBind::Property<&ReferLayoutElement::HeightBias, &ReferLayoutElement::SetHeightBias>("heightBias"),
    LuaBind::Property<&ReferLayoutElement::EnableMinWidth, &ReferLayoutElement::SetEnableMinWidth>(
        "enableMinWidth"),
    LuaBind::Property<&ReferLayoutElement::GetMinWidthSetting, &ReferLayoutElement::SetMinWidth>("minWidth"),
    LuaBind::Property<&ReferLayoutElement::EnableMaxWidth, &ReferLayoutElement::SetEnableMaxWidth>(
        "enableMaxWidth"),
    LuaBind::Property<&ReferLayoutElement::MaxWidth, &ReferLayoutElement::SetMaxWidth>("maxWidth"),
    LuaBind::Property<&ReferLayoutElement::EnableMinHeight, &ReferLayoutElement::SetEnableMinHeight>(
        "enableMinHeight"),
    LuaBind::Property<&ReferLayoutElement::GetMinHeightSetting, &ReferLayoutElement::SetMinHeight>(
        "minHeight"),
    LuaBind::Property<&ReferLayoutElement::EnableMaxHeight, &ReferLayoutElement::SetEnableMaxHeight>(
        "enableMaxHeight"),
    LuaBind::Property<&ReferLayoutElement::MaxHeight, &ReferLayoutElement::SetMaxHeight>("maxHeight"),
    LuaBind::Property<&ReferLayoutElement::ReferRectContent, &ReferLayoutElement::SetReferRectContent>(
        "referRectContent"),
    LuaBind::Property<&ReferLayoutElement::ReferRectTransform, nullptr>("referRectTransform"),
    LuaBind::Property<&ReferLayoutElement::IgnoreLayout, &ReferLayoutElement::SetIgnoreLayout>(
        "ignoreLayout"),
    LuaBind::Property<&ReferLayoutElement::PreferredWidth, nullptr>("preferredWidth"),
    LuaBind::Property<&ReferLayoutElement::PreferredHeight, nullptr>("preferredHeight"),
    LuaBind::Property<&ReferLayoutElement::FlexibleWidth, nullptr>("flexibleWidth"),
    LuaBind::Property<&ReferLayoutElement::FlexibleHeight, nullptr>("flexibleHeight"),
    LuaBind::Property<&ReferLayoutElement::LayoutPriority, nullptr>("layoutPriority"),
    LuaBind::Method<&ReferLayoutElement::CalculateLayoutInputHorizontal>("CalculateLayoutInputHorizontal"),
    LuaBind::Method<&ReferLayoutElement::CalculateLayoutInputVertical>("CalculateLayoutInputVertical"));
