// HoleMask: a stencil mask whose inside lets rays through: a point inside
// its rectangle reaches what lies beneath, one outside reaches the graphics
// below it as usual.
#pragma once

#include "platform/canvas/Mask.h"

class HoleMask final : public Ostrel::UI::Mask
{
public:
    HoleMask() = default;

    bool IsRaycastLocationValid(const Ostrel::Vector2& screenPosition, Ostrel::Camera* eventCamera) override;
};
