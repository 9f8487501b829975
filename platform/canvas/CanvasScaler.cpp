// The canvas scale factor from the screen.
#include "platform/canvas/CanvasScaler.h"

#include "platform/canvas/Canvas.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"

#include <algorithm>
#include <cmath>

namespace Ostrel::UI
{

// Gives the root canvas on its own object one scale factor: the fixed one held here, or one
// derived from the ratios of screen to reference size. No result is kept between calls, so a
// changed screen size shows at the next one.
void CanvasScaler::Handle()
{
    Canvas* canvas = GetSceneObject()->GetComponent<Canvas>();
    if (canvas == nullptr || !canvas->IsRootCanvas())
        return;
    // A reference side of zero or less cannot be divided by, so it falls back to the fixed factor.
    if (m_uiScaleMode != ScaleMode::ScaleWithScreenSize || m_referenceResolution.x <= 0.0f ||
        m_referenceResolution.y <= 0.0f)
    {
        canvas->SetScaleFactor(m_scaleFactor);
        return;
    }
    const float w = static_cast<float>(Screen::Width()) / m_referenceResolution.x;
    const float h = static_cast<float>(Screen::Height()) / m_referenceResolution.y;
    float factor = 1.0f;
    switch (m_screenMatchMode)
    {
    case ScreenMatchMode::Expand:
        factor = std::min(w, h);
        break;
    case ScreenMatchMode::Shrink:
        factor = std::max(w, h);
        break;
    case ScreenMatchMode::MatchWidthOrHeight:
    {
        // Ratios 2 and 1 matched at 0.5 give exp2(0.5), about 1.41, not 1.5.
        const float logWidth = std::log2(w);
        const float logHeight = std::log2(h);
        factor = std::exp2(logWidth + (logHeight - logWidth) * m_matchWidthOrHeight);
        break;
    }
    }
    canvas->SetScaleFactor(factor);
}

} // namespace Ostrel::UI
