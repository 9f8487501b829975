// CanvasScaler: sets the scale factor of the canvas on its object from the
// screen size, when enabled and every frame. With "scale with screen size"
// the factor compares the screen with the reference resolution: expand
// takes the smaller of the two ratios, shrink the larger, match
// interpolates the ratios' logarithms by matchWidthOrHeight. A constant
// pixel size keeps the factor set on the scaler. Main thread only.
#pragma once

#include "platform/canvas/UIBehaviour.h"
#include "platform/engine/Vector2.h"

namespace Ostrel::UI
{

class CanvasScaler : public Events::UIBehaviour
{
public:
    enum class ScaleMode
    {
        ConstantPixelSize = 0,
        ScaleWithScreenSize = 1,
        ConstantPhysicalSize = 2,
    };
    enum class ScreenMatchMode
    {
        MatchWidthOrHeight = 0,
        Expand = 1,
        Shrink = 2,
    };

    CanvasScaler() = default;

    ScaleMode UiScaleMode() const { return m_uiScaleMode; }
    void SetUiScaleMode(ScaleMode mode) { m_uiScaleMode = mode; }
    ScreenMatchMode GetScreenMatchMode() const { return m_screenMatchMode; }
    void SetScreenMatchMode(ScreenMatchMode mode) { m_screenMatchMode = mode; }
    const Vector2& ReferenceResolution() const { return m_referenceResolution; }
    void SetReferenceResolution(const Vector2& resolution) { m_referenceResolution = resolution; }
    float MatchWidthOrHeight() const { return m_matchWidthOrHeight; }
    void SetMatchWidthOrHeight(float match) { m_matchWidthOrHeight = match; }
    float ScaleFactor() const { return m_scaleFactor; }
    void SetScaleFactor(float factor) { m_scaleFactor = factor; }

    // Applies the factor to the canvas now.
    void Handle();

protected:
    void OnEnable() override { Handle(); }
    void Update() override { Handle(); }

private:
    ScaleMode m_uiScaleMode = ScaleMode::ConstantPixelSize;
    ScreenMatchMode m_screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    Vector2 m_referenceResolution{800.0f, 600.0f};
    float m_matchWidthOrHeight = 0.0f;
    float m_scaleFactor = 1.0f;
};

} // namespace Ostrel::UI
