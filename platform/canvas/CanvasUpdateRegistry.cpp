// The rebuild queue and the canvas-update step.
#include "platform/canvas/CanvasUpdateRegistry.h"

#include "platform/canvas/Graphic.h"
#include "platform/engine/Engine.h"

namespace Ostrel::UI
{

void CanvasUpdateRegistry::RegisterGraphicForRebuild(Graphic* graphic)
{
    if (!s_installed)
    {
        Engine::Instance().SetCanvasUpdateStep(&CanvasUpdateRegistry::PerformUpdate);
        s_installed = true;
    }
    if (graphic == nullptr || graphic->m_queued)
        return;
    graphic->m_queued = true;
    s_queue.emplace_back(graphic);
}

void CanvasUpdateRegistry::PerformUpdate()
{
    if (s_rebuilding)
        return;
    struct Running
    {
        Running() { s_rebuilding = true; }
        ~Running()
        {
            s_running.clear();
            s_rebuilding = false;
        }
    } running;
    s_running.swap(s_queue);
    for (const Handle<Graphic>& handle : s_running)
    {
        Graphic* graphic = handle.Get();
        if (graphic == nullptr)
            continue;
        graphic->m_queued = false;
        if (graphic->IsActive())
            graphic->Rebuild();
    }
}

} // namespace Ostrel::UI
