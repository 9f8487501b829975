// CanvasOrderFollow: the renderers on this object (and its own canvas, if
// any) follow another object's canvas: its sorting layer, and its sorting
// order plus an offset. A change of the followed order is seen in one frame's
// update and applied in the next. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"

#include <vector>

namespace Ostrel
{
class Canvas;
class Renderer;
} // namespace Ostrel

namespace Ostrel::UI
{

class CanvasOrderFollow : public Behaviour
{
public:
    CanvasOrderFollow() = default;

    SceneObject* CanvasObj() const { return canvasObj.Get(); }
    // Stores it, takes its canvas and marks the order dirty.
    void SetCanvasObj(SceneObject* obj);
    int OffSet() const { return offSet; }
    void SetOffSet(int offset) { offSet = offset; }
    // Stores the offset and marks the order dirty.
    void SetOrderInLayerOffset(int offset);
    // The renderers on the own object, again.
    void RefreshRendererList();
    // The own canvas, again.
    void RefreshSelfCanvas();
    void SetRendererLayer(int layerId);
    void SetRendererOrderInLayer(int order);
    void SetSelfCanvasLayer(int layerId);
    void SetSelfCanvasOrderInLayer(int order);

protected:
    void Start() override;
    void Update() override;

private:
    Handle<SceneObject> canvasObj;
    int offSet = 1;
    Handle<Canvas> canvas;
    bool dirty = true;
    int OrderCache = 0;
    std::vector<Handle<Renderer>> objRenderers;
    Handle<Canvas> selfCanvas;
};

} // namespace Ostrel::UI

KT_HOST_TYPE(Ostrel::UI::CanvasOrderFollow);
