// Gradient: a mesh effect that colours its graphic from a top colour to a
// bottom colour: over the whole mesh for an image, line by line for a text,
// where characters in a colour tag keep their hue and take only the
// gradient's brightness. Main thread only.
#pragma once

#include "platform/canvas/Graphic.h"
#include "platform/engine/Color32.h"

namespace Ostrel::UI
{

class Gradient : public BaseMeshEffect
{
public:
    Gradient() = default;

    void ModifyMesh(std::vector<UIVertex>& vertices) override;

    Color32 topColor{255, 255, 255, 255};
    Color32 bottomColor{0, 0, 0, 255};
};

} // namespace Ostrel::UI
