// Outline: a shadow drawn four times, moved by the effect distance towards
// each corner, beneath the graphic, so that the graphic gets a rim.
#pragma once

#include "platform/canvas/Shadow.h"

namespace Ostrel::UI
{

class Outline final : public Shadow
{
public:
    Outline() = default;

    // The four copies (+x +y, +x -y, -x +y, -x -y), then the graphic's own.
    void ModifyMesh(std::vector<UIVertex>& vertices) override;
};

} // namespace Ostrel::UI
