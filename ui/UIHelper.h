// UIHelper: helpers for UI layouts. So far the copy of one layout rectangle
// onto another and the correction matrix of a screen-space-camera canvas;
// the scroll, ratio and visibility helpers come with the layout helpers.
#pragma once

#include "luabridge/HostType.h"
#include "platform/canvas/Canvas.h"
#include "platform/engine/Matrix4x4.h"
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
    // For a screen-space-camera canvas with a camera: the canvas's
    // local-to-world matrix times the inverse of the placement at the
    // camera's position plus its forward times the plane distance, with the
    // camera's rotation and the canvas's local scale; a world point under
    // the camera maps to where the canvas draws it. Identity otherwise.
    static Matrix4x4 MakeScreenSpaceCanvasCorrectionMatrix(const Canvas* canvas);
};

} // namespace Ostrel::UI

KT_HOST_TYPE(Ostrel::UI::UIHelper);
