// CanvasRenderer: the part of a UI element that hands its mesh to its
// canvas; the stand-in keeps only the alpha it is drawn with.
#pragma once

#include "platform/engine/Component.h"

namespace Ostrel
{

class CanvasRenderer : public Component
{
public:
    CanvasRenderer() = default;

    float GetAlpha() const { return m_alpha; }
    void SetAlpha(float alpha) { m_alpha = alpha; }

private:
    float m_alpha = 1.0f;
};

} // namespace Ostrel
