// The queues of layout roots and graphics to rebuild: a root or a graphic
// marked dirty joins its queue once; the canvas-update step of each frame
// (after the late updates, before any rendering) and
// Canvas::ForceUpdateCanvases first rebuild the layouts of the queued roots
// that still exist, then the queued graphics that still exist and are
// active, in the order they joined. A graphic marked dirty during the
// layout rebuild is rebuilt in the same step; one marked during the graphic
// rebuild, and a root marked during either, wait for the next. Main thread
// only.
#pragma once

#include "platform/engine/Handle.h"
#include "platform/engine/RectLayoutTransform.h"

#include <vector>

namespace Ostrel::UI
{

class Graphic;

class CanvasUpdateRegistry
{
public:
    static void RegisterGraphicForRebuild(Graphic* graphic);
    static void RegisterLayoutForRebuild(RectLayoutTransform* root);
    static void PerformUpdate();
    static bool IsRebuildingGraphics() { return s_rebuilding; }

private:
    static void Install();

    static inline std::vector<Handle<RectLayoutTransform>> s_layoutQueue;
    static inline std::vector<Handle<RectLayoutTransform>> s_layoutRunning;
    static inline std::vector<Handle<Graphic>> s_queue;
    static inline std::vector<Handle<Graphic>> s_running;
    static inline bool s_rebuilding = false;
    static inline bool s_installed = false;
};

} // namespace Ostrel::UI
