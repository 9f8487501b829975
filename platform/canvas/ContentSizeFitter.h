// ContentSizeFitter: sizes its own rectangle, per axis, to the minimum or
// preferred size its layout elements give (or leaves the axis alone).
// Changing a setting and enabling request a layout rebuild.
#pragma once

#include "platform/canvas/LayoutInterfaces.h"
#include "platform/canvas/UIBehaviour.h"

namespace Ostrel::UI
{

class ContentSizeFitter final : public Events::UIBehaviour, public ILayoutSelfController
{
public:
    enum class FitMode
    {
        Unconstrained = 0,
        MinSize = 1,
        PreferredSize = 2,
    };

    ContentSizeFitter() = default;

    FitMode HorizontalFit() const { return m_horizontalFit; }
    void SetHorizontalFit(FitMode value) { Set(m_horizontalFit, value); }
    FitMode VerticalFit() const { return m_verticalFit; }
    void SetVerticalFit(FitMode value) { Set(m_verticalFit, value); }

    void SetLayoutHorizontal() override { HandleSelfFittingAlongAxis(0); }
    void SetLayoutVertical() override { HandleSelfFittingAlongAxis(1); }

protected:
    void OnEnable() override { SetDirty(); }
    void OnDisable(DisableReason reason) override;

private:
    void Set(FitMode& field, FitMode value);
    void SetDirty();
    void HandleSelfFittingAlongAxis(int axis);

    FitMode m_horizontalFit = FitMode::Unconstrained;
    FitMode m_verticalFit = FitMode::Unconstrained;
};

} // namespace Ostrel::UI
