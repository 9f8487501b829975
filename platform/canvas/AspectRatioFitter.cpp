// Fitting a rectangle to an aspect ratio.
#include "platform/canvas/AspectRatioFitter.h"

#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"

namespace Ostrel::UI
{

// Each setter stores its value and then works the rectangle out again from the current mode, ratio
// and sizes. Two modes derive one side from the other; the two parent modes stretch the anchors
// over the parent and correct one side through the size delta. Nothing is laid out while the
// component is inactive or its transform is not a rectangle.
void AspectRatioFitter::SetAspectMode(AspectMode value)
{
    if (m_aspectMode == value)
        return;
    m_aspectMode = value;
    UpdateRect();
}

void AspectRatioFitter::SetAspectRatio(float value)
{
    // Written as a negation so that NaN is refused too.
    if (!(value > 0.0f) || m_aspectRatio == value)
        return;
    m_aspectRatio = value;
    UpdateRect();
}

void AspectRatioFitter::UpdateRect()
{
    auto* rect = dynamic_cast<RectLayoutTransform*>(GetSceneObject()->GetTransform());
    if (rect == nullptr || !IsActive())
        return;
    const Rect own = rect->GetRect();
    switch (m_aspectMode)
    {
    case AspectMode::None:
        return;
    case AspectMode::HeightControlsWidth:
        rect->SetSizeWithCurrentAnchors(0, own.height * m_aspectRatio);
        return;
    case AspectMode::WidthControlsHeight:
        rect->SetSizeWithCurrentAnchors(1, own.width / m_aspectRatio);
        return;
    case AspectMode::FitInParent:
    case AspectMode::EnvelopeParent:
        break;
    }
    Vector2 parentSize;
    if (const auto* parent = dynamic_cast<const RectLayoutTransform*>(rect->Parent()))
    {
        const Rect parentRect = parent->GetRect();
        parentSize = {parentRect.width, parentRect.height};
    }
    // With the anchors on the parent's corners, the size delta is the difference from the parent's
    // size.
    rect->SetAnchorMin({0.0f, 0.0f});
    rect->SetAnchorMax({1.0f, 1.0f});
    rect->SetAnchoredPosition({0.0f, 0.0f});
    // The parent is wider than the ratio: fitting keeps its height and
    // narrows, covering keeps its width and grows taller.
    const bool wider = parentSize.y * m_aspectRatio < parentSize.x;
    // For a 200 by 100 parent and ratio 1, wider is true: fitting takes the else branch with a
    // delta of (-100, 0), giving 100 by 100, and covering gets (0, 100), giving 200 by 200.
    if (wider != (m_aspectMode == AspectMode::FitInParent))
        rect->SetSizeDelta({0.0f, parentSize.x / m_aspectRatio - parentSize.y});
    else
        rect->SetSizeDelta({parentSize.y * m_aspectRatio - parentSize.x, 0.0f});
}

} // namespace Ostrel::UI
