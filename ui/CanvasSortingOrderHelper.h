// CanvasSortingOrderHelper: re-bases the sorting orders of the canvases of a
// UI view and refreshes its renderer views, so that a view placed above
// another keeps its inner order.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/SceneObject.h"

namespace Ostrel
{
class Canvas;
} // namespace Ostrel

namespace Ostrel::UI
{

class CanvasSortingOrderHelper
{
public:
    virtual ~CanvasSortingOrderHelper() = default;

    // Every canvas on viewObj and below it (inactive ones included) that
    // overrides the sorting with an order at most maxSortIndex gets
    // order - baseSortingOrder + sortingOrder; every renderer view below is
    // refreshed. Returns one above the highest order given (sortingOrder + 1
    // when none is higher): the next free order for a view placed above.
    static int SetCanvasSortingOrderEx(SceneObject& viewObj, int baseSortingOrder, int sortingOrder,
                                       int maxSortIndex);
    // The same for the canvas's object, with its current order as the base.
    static int SetCanvasSortingOrder(Canvas& rootCanvas, int sortingOrder, int maxSortIndex);
    // Refreshes every renderer view on rootObj and below, inactive included.
    static void RefreshRendererViewInChildren(SceneObject& rootObj);
};

} // namespace Ostrel::UI

KT_HOST_TYPE(Ostrel::UI::CanvasSortingOrderHelper);
