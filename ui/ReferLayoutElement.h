// ReferLayoutElement: a layout element whose sizes come from another
// rectangle (a RectContent), limited by an optional maximum, or from its own
// minimum, each plus a bias. It rebuilds the referred layout before giving
// its sizes and folds any number of the content's change notices in a frame
// into one layout request, made after all frame updates. Flexible sizes are
// 0, the priority 1. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/canvas/LayoutInterfaces.h"
#include "platform/canvas/UIBehaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/PersistentEvent.h"
#include "ui/RectContent.h"

namespace Ostrel::UI
{

class ReferLayoutElement : public Events::UIBehaviour, public ILayoutElement, public ILayoutIgnorer
{
public:
    ReferLayoutElement() = default;

    bool IgnoreLayout() const override { return m_IgnoreLayout; }
    void SetIgnoreLayout(bool value) { Change(m_IgnoreLayout, value); }
    RectContent* ReferRectContent() const { return m_ReferRectContent.Get(); }
    // Listens to the new content (while active) instead of the old one.
    void SetReferRectContent(RectContent* content);
    // The content's rectangle, or null.
    RectLayoutTransform* ReferRectTransform() const;

    bool EnableMinWidth() const { return m_EnableMinWidth; }
    void SetEnableMinWidth(bool value) { Change(m_EnableMinWidth, value); }
    float GetMinWidthSetting() const { return m_MinWidth; }
    void SetMinWidth(float value) { Change(m_MinWidth, value); }
    bool EnableMaxWidth() const { return m_EnableMaxWidth; }
    void SetEnableMaxWidth(bool value) { Change(m_EnableMaxWidth, value); }
    float MaxWidth() const { return m_MaxWidth; }
    void SetMaxWidth(float value) { Change(m_MaxWidth, value); }
    float WidthBias() const { return m_WidthBias; }
    void SetWidthBias(float value) { Change(m_WidthBias, value); }
    bool EnableMinHeight() const { return m_EnableMinHeight; }
    void SetEnableMinHeight(bool value) { Change(m_EnableMinHeight, value); }
    float GetMinHeightSetting() const { return m_MinHeight; }
    void SetMinHeight(float value) { Change(m_MinHeight, value); }
    bool EnableMaxHeight() const { return m_EnableMaxHeight; }
    void SetEnableMaxHeight(bool value) { Change(m_EnableMaxHeight, value); }
    float MaxHeight() const { return m_MaxHeight; }
    void SetMaxHeight(float value) { Change(m_MaxHeight, value); }
    float HeightBias() const { return m_HeightBias; }
    void SetHeightBias(float value) { Change(m_HeightBias, value); }

    // Rebuild the referred content's layout first.
    void CalculateLayoutInputHorizontal() override { RebuildContent(); }
    void CalculateLayoutInputVertical() override { RebuildContent(); }
    float MinWidth() const override { return MinSize(0); }
    float PreferredWidth() const override { return PreferredSize(0); }
    float FlexibleWidth() const override { return 0.0f; }
    float MinHeight() const override { return MinSize(1); }
    float PreferredHeight() const override { return PreferredSize(1); }
    float FlexibleHeight() const override { return 0.0f; }
    int LayoutPriority() const override { return 1; }

protected:
    void OnEnable() override;
    void OnDisable(DisableReason reason) override;
    void OnDestroy() override { StopListening(); }
    // Turns this frame's change notices into one layout request.
    void LateUpdate() override;

private:
    template <class T> void Change(T& field, T value)
    {
        if (field == value)
            return;
        field = value;
        SetDirty();
    }
    float MinSize(int axis) const;
    float PreferredSize(int axis) const;
    void RebuildContent();
    // Marks the own rectangle for a layout rebuild while active.
    void SetDirty();
    void Listen();
    void StopListening();

    bool m_IgnoreLayout = false;
    Handle<RectContent> m_ReferRectContent;
    bool m_EnableMinWidth = false;
    float m_MinWidth = 0.0f;
    bool m_EnableMaxWidth = false;
    float m_MaxWidth = 0.0f;
    float m_WidthBias = 0.0f;
    bool m_EnableMinHeight = false;
    float m_MinHeight = 0.0f;
    bool m_EnableMaxHeight = false;
    float m_MaxHeight = 0.0f;
    float m_HeightBias = 0.0f;
    bool bHasAddListner = false;
    // The content it listens to, which may differ from the one set.
    Handle<RectContent> m_listenedContent;
    Events::PersistentEventBase::ListenerId m_listener = 0;
    bool m_bDirty = false;
};

} // namespace Ostrel::UI

KT_HOST_TYPE(Ostrel::UI::ReferLayoutElement);
