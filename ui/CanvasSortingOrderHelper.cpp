// Rebasing canvas sorting orders.
#include "ui/CanvasSortingOrderHelper.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/HostObject.h"
#include "luabridge/LuaBind.h"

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

namespace
{

void SetCanvasSortingOrderExFromLua(Ostrel::SceneObject* obj, int oldBase, int newBase, int maxOrder)
{
    if (obj != nullptr)
        Ostrel::UI::CanvasSortingOrderHelper::SetCanvasSortingOrderEx(*obj, oldBase, newBase, maxOrder);
}

} // namespace

KT_BIND_CLASS(Ostrel::UI::CanvasSortingOrderHelper, HostObject, "Ostrel.UI.CanvasSortingOrderHelper", true,
              LuaBind::StaticMethod<&SetCanvasSortingOrderExFromLua>("SetCanvasSortingOrderEx"));
