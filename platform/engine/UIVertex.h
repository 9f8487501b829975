// One vertex of a UI mesh: position, normal, colour and texture coordinate.
// Text quads come as four vertices in the order top-left, top-right,
// bottom-right, bottom-left.
#pragma once

#include "platform/engine/Color32.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"

namespace Ostrel
{

struct UIVertex
{
    Vector3 position;
    Vector3 normal{0.0f, 0.0f, -1.0f};
    Color32 color{255, 255, 255, 255};
    Vector2 uv0;
};

} // namespace Ostrel
