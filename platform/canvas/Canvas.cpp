// Canvases: scale, sorting and the forced update.
#include "platform/canvas/Canvas.h"

#include "platform/canvas/CanvasUpdateRegistry.h"
#include "platform/engine/Lifecycle.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"

namespace Ostrel
{

void Canvas::ForceUpdateCanvases()
{
    ++s_forceUpdateCount;
    UI::CanvasUpdateRegistry::PerformUpdate();
}

void Canvas::OnEnable()
{
    Lifecycle::SendCanvasHierarchyChanged(GetSceneObject());
}

void Canvas::OnDisable(DisableReason /*reason*/)
{
    Lifecycle::SendCanvasHierarchyChanged(GetSceneObject());
}

void Canvas::OnTransformParentChanged()
{
    Lifecycle::SendCanvasHierarchyChanged(GetSceneObject());
}

void Canvas::SetScaleFactor(float factor)
{
    if (factor > 0.0f)
        m_scaleFactor = factor;
}

Canvas* Canvas::ParentCanvas() const
{
    for (Transform* t = GetTransform()->Parent(); t != nullptr; t = t->Parent())
    {
        for (Canvas* canvas : t->GetSceneObject()->GetComponents<Canvas>())
        {
            if (canvas->Enabled())
                return canvas;
        }
    }
    return nullptr;
}

bool Canvas::IsRootCanvas() const
{
    return ParentCanvas() == nullptr;
}

Canvas* Canvas::RootCanvas()
{
    Canvas* root = this;
    while (Canvas* parent = root->ParentCanvas())
        root = parent;
    return root;
}

int Canvas::EffectiveSortingOrder() const
{
    if (m_overrideSorting)
        return m_sortingOrder;
    const Canvas* parent = ParentCanvas();
    return parent != nullptr ? parent->EffectiveSortingOrder() : m_sortingOrder;
}

} // namespace Ostrel
