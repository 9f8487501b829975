// AspectRatioFitter: keeps its rectangle at an aspect ratio (width over
// height): one side follows the other, or the rectangle fills its parent
// to fit inside it or to cover it, centred. The stand-in has no
// size-change notices, so it fits again on enabling, on each setting
// change and in every frame's update.
#pragma once

#include "platform/canvas/LayoutInterfaces.h"
#include "platform/canvas/UIBehaviour.h"

namespace Ostrel::UI
{

class AspectRatioFitter final : public Events::UIBehaviour, public ILayoutSelfController
{
public:
    enum class AspectMode
    {
        None = 0,
        WidthControlsHeight = 1,
        HeightControlsWidth = 2,
        FitInParent = 3,
        EnvelopeParent = 4,
    };

    AspectRatioFitter() = default;

    AspectMode GetAspectMode() const { return m_aspectMode; }
    void SetAspectMode(AspectMode value);
    float AspectRatio() const { return m_aspectRatio; }
    // Not above 0: ignored.
    void SetAspectRatio(float value);

    void SetLayoutHorizontal() override {}
    void SetLayoutVertical() override {}

protected:
    void OnEnable() override { UpdateRect(); }
    void Update() override { UpdateRect(); }

private:
    void UpdateRect();

    AspectMode m_aspectMode = AspectMode::None;
    float m_aspectRatio = 1.0f;
};

} // namespace Ostrel::UI
