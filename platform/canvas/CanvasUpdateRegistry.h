// The queue of graphics to rebuild: a graphic marked dirty joins it once;
// the canvas-update step of each frame (after the late updates, before any
// rendering) and Canvas::ForceUpdateCanvases rebuild the queued graphics that
// still exist and are active, in the order they joined. A graphic marked
// dirty during the rebuild waits for the next one. Main thread only.
#pragma once

#include "platform/engine/Handle.h"

#include <vector>

namespace Ostrel::UI
{

class Graphic;

class CanvasUpdateRegistry
{
public:
    static void RegisterGraphicForRebuild(Graphic* graphic);
    static void PerformUpdate();
    static bool IsRebuildingGraphics() { return s_rebuilding; }

private:
    static inline std::vector<Handle<Graphic>> s_queue;
    static inline std::vector<Handle<Graphic>> s_running;
    static inline bool s_rebuilding = false;
    static inline bool s_installed = false;
};

} // namespace Ostrel::UI
