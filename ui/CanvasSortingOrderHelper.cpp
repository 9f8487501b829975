// Rebasing canvas sorting orders.
#include "ui/CanvasSortingOrderHelper.h"

#include "platform/canvas/Canvas.h"

namespace Ostrel::UI
{

void CanvasSortingOrderHelper::SetCanvasSortingOrderEx(SceneObject& obj, int oldBase, int newBase,
                                                       int maxOrder)
{
    for (Canvas* canvas : obj.GetComponentsInChildren<Canvas>(true))
    {
        if (canvas->OverrideSorting() && canvas->SortingOrder() <= maxOrder)
            canvas->SetSortingOrder(canvas->SortingOrder() - oldBase + newBase);
    }
}

} // namespace Ostrel::UI
