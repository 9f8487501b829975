// LayoutElement: sizes set by hand for the layout of its object; a negative
// size gives none (the other elements or 0 decide). Changing any setting,
// enabling, disabling and a new parent request a layout rebuild. Copied
// with its object.
#pragma once

#include "platform/canvas/LayoutInterfaces.h"
#include "platform/canvas/UIBehaviour.h"

#include <memory>

namespace Ostrel::UI
{

// Holds layout sizes that are set by hand and hands them back unchanged through the layout
// interfaces. Every setter goes through the Set template, which stores the value and asks for a
// rebuild through SetDirty only when the value differs. The two input passes are empty because
// there is nothing to work out: LayoutUtility reads the stored sizes directly and combines them by
// priority with the other elements on the object.
class LayoutElement : public Events::UIBehaviour, public ILayoutElement, public ILayoutIgnorer
{
public:
    LayoutElement() = default;

    bool IgnoreLayout() const override { return m_ignoreLayout; }
    void SetIgnoreLayout(bool value) { Set(m_ignoreLayout, value); }
    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float MinWidth() const override { return m_minWidth; }
    void SetMinWidth(float value) { Set(m_minWidth, value); }
    float MinHeight() const override { return m_minHeight; }
    void SetMinHeight(float value) { Set(m_minHeight, value); }
    float PreferredWidth() const override { return m_preferredWidth; }
    void SetPreferredWidth(float value) { Set(m_preferredWidth, value); }
    float PreferredHeight() const override { return m_preferredHeight; }
    void SetPreferredHeight(float value) { Set(m_preferredHeight, value); }
    float FlexibleWidth() const override { return m_flexibleWidth; }
    void SetFlexibleWidth(float value) { Set(m_flexibleWidth, value); }
    float FlexibleHeight() const override { return m_flexibleHeight; }
    void SetFlexibleHeight(float value) { Set(m_flexibleHeight, value); }
    int LayoutPriority() const override { return m_layoutPriority; }
    void SetLayoutPriority(int value) { Set(m_layoutPriority, value); }

    std::unique_ptr<Component> CloneFor(const CloneMap& map) const override;

protected:
    void OnEnable() override { SetDirty(); }
    // Requests the rebuild without the IsActive test of SetDirty, since that test could drop the
    // request while the element is going out of force.
    void OnDisable(DisableReason reason) override;
    void OnTransformParentChanged() override { SetDirty(); }
    void SetDirty();

private:
    // The field is written before the request. On an inactive element SetDirty does nothing, so
    // the new value just waits until OnEnable makes the request.
    template <class T> void Set(T& field, T value)
    {
        if (field == value)
            return;
        field = value;
        SetDirty();
    }

    bool m_ignoreLayout = false;
    // LayoutUtility passes over negative answers, so a new element changes no size. Zero would be
    // a real answer and could override another element.
    float m_minWidth = -1.0f;
    float m_minHeight = -1.0f;
    float m_preferredWidth = -1.0f;
    float m_preferredHeight = -1.0f;
    float m_flexibleWidth = -1.0f;
    float m_flexibleHeight = -1.0f;
    // Above the 0 of LayoutGroup, so a preferred width of 120 set here beats a group's total of
    // 200 on the same object.
    int m_layoutPriority = 1;
};

} // namespace Ostrel::UI
