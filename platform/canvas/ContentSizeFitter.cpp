// Fitting a rectangle to its content.
#include "platform/canvas/ContentSizeFitter.h"

#include "platform/canvas/LayoutRebuilder.h"
#include "platform/canvas/LayoutUtility.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"

namespace Ostrel::UI
{

// Turns setting changes into layout rebuild requests and, when the layout pass calls back for an
// axis, writes the fitted size to the rectangle. Disabling requests its rebuild directly, because
// SetDirty does nothing for an inactive component.
void ContentSizeFitter::OnDisable(DisableReason /*reason*/)
{
    LayoutRebuilder::MarkLayoutForRebuild(
        dynamic_cast<RectLayoutTransform*>(GetSceneObject()->GetTransform()));
}

void ContentSizeFitter::Set(FitMode& field, FitMode value)
{
    // An unchanged mode costs no rebuild.
    if (field == value)
        return;
    field = value;
    SetDirty();
}

void ContentSizeFitter::SetDirty()
{
    if (IsActive())
        LayoutRebuilder::MarkLayoutForRebuild(
            dynamic_cast<RectLayoutTransform*>(GetSceneObject()->GetTransform()));
}

void ContentSizeFitter::HandleSelfFittingAlongAxis(int axis)
{
    auto* rect = dynamic_cast<RectLayoutTransform*>(GetSceneObject()->GetTransform());
    const FitMode fitting = axis == 0 ? m_horizontalFit : m_verticalFit;
    // Without a RectLayoutTransform the cast gives null and there is nothing to size.
    if (rect == nullptr || fitting == FitMode::Unconstrained)
        return;
    // Axis 0 is the width, 1 the height; MinSize was told apart above from Unconstrained, so what
    // remains is PreferredSize.
    rect->SetSizeWithCurrentAnchors(axis, fitting == FitMode::MinSize
                                              ? LayoutUtility::GetMinSize(*rect, axis)
                                              : LayoutUtility::GetPreferredSize(*rect, axis));
}

} // namespace Ostrel::UI
