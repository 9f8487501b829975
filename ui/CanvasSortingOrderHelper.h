// CanvasSortingOrderHelper: sorting orders of the canvases in a UI tree.
// So far the rebase of override-sorting canvases; the rest comes with the
// 3D models in UI.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/SceneObject.h"

namespace Ostrel::UI
{

class CanvasSortingOrderHelper
{
public:
    virtual ~CanvasSortingOrderHelper() = default;

    // Every canvas on obj and below it (inactive ones included) that
    // overrides the sorting with an order at most maxOrder gets
    // order - oldBase + newBase.
    static void SetCanvasSortingOrderEx(SceneObject& obj, int oldBase, int newBase, int maxOrder);
};

} // namespace Ostrel::UI

KT_HOST_TYPE(Ostrel::UI::CanvasSortingOrderHelper);
