// UIHelper: helpers for UI layouts. So far the copy of one layout rectangle
// onto another; the scroll, ratio and visibility helpers come with the
// layout helpers.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/RectLayoutTransform.h"

namespace Ostrel::UI
{

class UIHelper
{
public:
    virtual ~UIHelper() = default;

    // Copies anchored position (2D and 3D), anchors, offsets, pivot, size
    // difference, local Euler angles and local scale of source onto target.
    static void CopyRectTransform(RectLayoutTransform& target, const RectLayoutTransform& source);
};

} // namespace Ostrel::UI

KT_HOST_TYPE(Ostrel::UI::UIHelper);
