// The rebuild queue and the canvas-update step.
#include "platform/canvas/CanvasUpdateRegistry.h"

#include "platform/canvas/Graphic.h"
#include "platform/canvas/LayoutRebuilder.h"
#include "platform/engine/Engine.h"

namespace Ostrel::UI
{

// Collects dirty layout roots and graphics in two queues and works them off in one step, hooked
// into the engine by the first registration. Each queue is swapped into a running list before its
// walk, so that rebuild code can register more work without changing the list being walked.
void CanvasUpdateRegistry::Install()
{
    if (!s_installed)
    {
        Engine::Instance().SetCanvasUpdateStep(&CanvasUpdateRegistry::PerformUpdate);
        s_installed = true;
    }
}

void CanvasUpdateRegistry::RegisterLayoutForRebuild(RectLayoutTransform* root)
{
    Install();
    if (root == nullptr)
        return;
    for (const Handle<RectLayoutTransform>& queued : s_layoutQueue)
    {
        // A root has no queued flag, so duplicates are found by a linear search.
        if (queued.Get() == root)
            return;
    }
    s_layoutQueue.emplace_back(root);
}

void CanvasUpdateRegistry::RegisterGraphicForRebuild(Graphic* graphic)
{
    Install();
    if (graphic == nullptr || graphic->m_queued)
        return;
    graphic->m_queued = true;
    s_queue.emplace_back(graphic);
}

void CanvasUpdateRegistry::PerformUpdate()
{
    // A nested call from rebuild code returns here, leaving the running lists intact.
    if (s_rebuilding)
        return;
    struct Running
    {
        Running() { s_rebuilding = true; }
        ~Running()
        {
            // Emptied so that the next swap gives the queues empty lists, not old entries.
            s_layoutRunning.clear();
            s_running.clear();
            s_rebuilding = false;
        }
    } running;
    s_layoutRunning.swap(s_layoutQueue);
    for (const Handle<RectLayoutTransform>& handle : s_layoutRunning)
    {
        if (RectLayoutTransform* root = handle.Get())
            LayoutRebuilder::ForceRebuildLayoutImmediate(root);
    }
    s_running.swap(s_queue);
    for (const Handle<Graphic>& handle : s_running)
    {
        Graphic* graphic = handle.Get();
        if (graphic == nullptr)
            continue;
        // Cleared before Rebuild, so the graphic can queue itself again for the next step.
        graphic->m_queued = false;
        if (graphic->IsActive())
            graphic->Rebuild();
    }
}

} // namespace Ostrel::UI
