// Re-basing canvas sorting orders.
#include "ui/CanvasSortingOrderHelper.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/HostObject.h"
#include "luabridge/LuaBind.h"
#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaStatic.h"
#include "platform/canvas/Canvas.h"
#include "ui/RendererView.h"

#include <algorithm>

namespace Ostrel::UI
{

// Shifts the canvases of a view by one common distance, which keeps the gaps between them, and
// then refreshes the renderer views. The root-canvas variant only supplies the base and hands over
// to this method. The functions for Lua read their arguments from the stack, call these static
// methods and push the result, if there is one.
int CanvasSortingOrderHelper::SetCanvasSortingOrderEx(SceneObject& viewObj, int baseSortingOrder,
                                                      int sortingOrder, int maxSortIndex)
{
    int highest = sortingOrder;
    for (Canvas* canvas : viewObj.GetComponentsInChildren<Canvas>(true))
    {
        // Canvases that do not override the sorting, and those above maxSortIndex, keep their
        // order and do not count towards the result.
        if (!canvas->OverrideSorting() || canvas->SortingOrder() > maxSortIndex)
            continue;
        // With base 10 and new order 30, a canvas at 12 moves to 32; if that is the highest, the
        // method returns 33.
        const int order = canvas->SortingOrder() - baseSortingOrder + sortingOrder;
        canvas->SetSortingOrder(order);
        highest = std::max(highest, order);
    }
    // Runs after the loop, so the views are refreshed with all the new canvas orders in place.
    RefreshRendererViewInChildren(viewObj);
    return highest + 1;
}

int CanvasSortingOrderHelper::SetCanvasSortingOrder(Canvas& rootCanvas, int sortingOrder, int maxSortIndex)
{
    // The root's order is passed by value before the loop starts, so moving the root canvas itself
    // does not shift the base for the canvases after it.
    return SetCanvasSortingOrderEx(*rootCanvas.GetSceneObject(), rootCanvas.SortingOrder(), sortingOrder,
                                   maxSortIndex);
}

void CanvasSortingOrderHelper::RefreshRendererViewInChildren(SceneObject& rootObj)
{
    for (RendererView* view : rootObj.GetComponentsInChildren<RendererView>(true))
        view->Refresh();
}

} // namespace Ostrel::UI

namespace
{

using Ostrel::UI::CanvasSortingOrderHelper;

// Expects the view object, the base order, the new order and the highest order to move, in this
// sequence.
int SetCanvasSortingOrderExFromLua(lua_State* L)
{
    Ostrel::SceneObject& viewObj = LuaStatic::CheckRequiredObj<Ostrel::SceneObject>(L, 1);
    const int highest = CanvasSortingOrderHelper::SetCanvasSortingOrderEx(
        viewObj, LuaDLL::luaL_checkinteger(L, 2), LuaDLL::luaL_checkinteger(L, 3),
        LuaDLL::luaL_checkinteger(L, 4));
    // The number is already one above the highest order, so a script can use it directly for the
    // next view.
    LuaDLL::lua_pushinteger(L, highest);
    return 1;
}

// Takes one argument fewer than the Ex form, since the base comes from the canvas.
int SetCanvasSortingOrderFromLua(lua_State* L)
{
    Ostrel::Canvas& rootCanvas = LuaStatic::CheckRequiredObj<Ostrel::Canvas>(L, 1);
    const int highest = CanvasSortingOrderHelper::SetCanvasSortingOrder(
        rootCanvas, LuaDLL::luaL_checkinteger(L, 2), LuaDLL::luaL_checkinteger(L, 3));
    LuaDLL::lua_pushinteger(L, highest);
    return 1;
}

int RefreshRendererViewInChildrenFromLua(lua_State* L)
{
    CanvasSortingOrderHelper::RefreshRendererViewInChildren(
        LuaStatic::CheckRequiredObj<Ostrel::SceneObject>(L, 1));
    // Zero tells Lua that the call leaves no results.
    return 0;
}

} // namespace

// All three are bound as plain functions, so scripts call them on the class without an instance.
KT_BIND_CLASS(Ostrel::UI::CanvasSortingOrderHelper, HostObject, "Ostrel.UI.CanvasSortingOrderHelper", true,
              LuaBind::Function("SetCanvasSortingOrder", &LuaCFunction<&SetCanvasSortingOrderFromLua>),
              LuaBind::Function("SetCanvasSortingOrderEx", &LuaCFunction<&SetCanvasSortingOrderExFromLua>),
              LuaBind::Function("RefreshRendererViewInChildren",
                                &LuaCFunction<&RefreshRendererViewInChildrenFromLua>));
