// Renderers following another object's canvas order.
#include "ui/CanvasOrderFollow.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/canvas/Canvas.h"
#include "platform/engine/Renderer.h"

namespace Ostrel::UI
{

// Copies the sorting layer and offset order of another object's canvas to the renderers and canvas
// found on this object. Start collects those targets, the setters here only store values and mark
// them dirty, and Update does the copying. After copying, Update compares the followed order with
// OrderCache and leaves a difference for the next frame through the same dirty flag.
void CanvasOrderFollow::SetCanvasObj(SceneObject* obj)
{
    canvasObj = obj;
    canvas = obj != nullptr ? obj->GetComponent<Canvas>() : nullptr;
    dirty = true;
}

// Unlike the offSet property, which only stores the number, this also makes the next Update that
// finds a canvas apply it.
void CanvasOrderFollow::SetOrderInLayerOffset(int offset)
{
    offSet = offset;
    dirty = true;
}

// Takes a snapshot: a renderer added later is not followed until this runs again. It does not mark
// dirty, so new entries get their layer and order at the next dirty pass.
void CanvasOrderFollow::RefreshRendererList()
{
    objRenderers.clear();
    for (Renderer* renderer : GetSceneObject()->GetComponents<Renderer>())
        objRenderers.emplace_back(renderer);
}

void CanvasOrderFollow::RefreshSelfCanvas()
{
    selfCanvas = GetSceneObject()->GetComponent<Canvas>();
}

void CanvasOrderFollow::SetRendererLayer(int layerId)
{
    for (const Handle<Renderer>& renderer : objRenderers)
    {
        // A renderer may have been destroyed since the list was taken; its handle then gives null
        // and is passed over.
        if (renderer.Get() != nullptr)
            renderer->SetSortingLayerID(layerId);
    }
}

void CanvasOrderFollow::SetRendererOrderInLayer(int order)
{
    for (const Handle<Renderer>& renderer : objRenderers)
    {
        if (renderer.Get() != nullptr)
            renderer->SetSortingOrder(order);
    }
}

void CanvasOrderFollow::SetSelfCanvasLayer(int layerId)
{
    if (selfCanvas.Get() != nullptr)
        selfCanvas->SetSortingLayerID(layerId);
}

void CanvasOrderFollow::SetSelfCanvasOrderInLayer(int order)
{
    if (selfCanvas.Get() != nullptr)
        selfCanvas->SetSortingOrder(order);
}

void CanvasOrderFollow::Start()
{
    RefreshRendererList();
    RefreshSelfCanvas();
}

void CanvasOrderFollow::Update()
{
    SceneObject* followed = canvasObj.Get();
    // With nothing to follow, the targets keep the values they last received.
    if (followed == nullptr)
        return;
    // The canvas may be added after the object was set, or be destroyed and replaced, so it is
    // looked up each frame until found. Marking dirty then applies its values in this same update.
    if (canvas.Get() == nullptr)
    {
        canvas = followed->GetComponent<Canvas>();
        if (canvas.Get() == nullptr)
            return;
        dirty = true;
    }
    if (dirty)
    {
        const int layer = canvas->SortingLayerID();
        const int order = canvas->SortingOrder();
        // The cache holds the followed order without the offset, as the check below compares it
        // with the raw order. With order 5 and offset 1 the targets get 6 and the cache 5.
        OrderCache = order;
        SetRendererLayer(layer);
        SetRendererOrderInLayer(offSet + order);
        SetSelfCanvasLayer(layer);
        SetSelfCanvasOrderInLayer(offSet + order);
        dirty = false;
    }
    // Only the order is compared; a change of layer alone is copied at the next dirty pass.
    if (canvas->SortingOrder() != OrderCache)
        dirty = true;
}

} // namespace Ostrel::UI

using Ostrel::UI::CanvasOrderFollow;

// The bound layer and order setters write straight to the targets, and such values last until the
// next dirty pass overwrites them.
KT_BIND_CLASS(CanvasOrderFollow, Ostrel::Behaviour, "Ostrel.UI.CanvasOrderFollow", true,
              LuaBind::Property<&CanvasOrderFollow::CanvasObj, &CanvasOrderFollow::SetCanvasObj>("canvasObj"),
              LuaBind::Property<&CanvasOrderFollow::OffSet, &CanvasOrderFollow::SetOffSet>("offSet"),
              LuaBind::Method<&CanvasOrderFollow::SetCanvasObj>("SetCanvasObj"),
              LuaBind::Method<&CanvasOrderFollow::SetOrderInLayerOffset>("SetOrderInLayerOffset"),
              LuaBind::Method<&CanvasOrderFollow::RefreshRendererList>("RefreshRendererList"),
              LuaBind::Method<&CanvasOrderFollow::RefreshSelfCanvas>("RefreshSelfCanvas"),
              LuaBind::Method<&CanvasOrderFollow::SetRendererLayer>("SetRendererLayer"),
              LuaBind::Method<&CanvasOrderFollow::SetRendererOrderInLayer>("SetRendererOrderInLayer"),
              LuaBind::Method<&CanvasOrderFollow::SetSelfCanvasLayer>("SetSelfCanvasLayer"),
              LuaBind::Method<&CanvasOrderFollow::SetSelfCanvasOrderInLayer>("SetSelfCanvasOrderInLayer"));
