// Canvases: scale, sorting and the forced update.
#include "platform/canvas/Canvas.h"

#include "platform/canvas/CanvasUpdateRegistry.h"
#include "platform/engine/Lifecycle.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"

namespace Ostrel
{

// Keeps a canvas that lies over the screen matched to the screen's size and scale, and answers
// questions about the canvases above it. The hierarchy is not cached: each query walks the
// transforms upwards, so enabling or reparenting takes effect at the next call. Placement depends
// on that walk too, since only a root canvas is placed.
void Canvas::ForceUpdateCanvases()
{
    ++s_forceUpdateCount;
    UI::CanvasUpdateRegistry::PerformUpdate();
}

void Canvas::OnEnable()
{
    // Placed before the notice goes out, so behaviours that react to it find the rectangle already
    // fitted.
    PlaceOverScreen();
    Lifecycle::SendCanvasHierarchyChanged(GetSceneObject());
}

void Canvas::PlaceOverScreen()
{
    auto* rect = dynamic_cast<RectLayoutTransform*>(GetTransform());
    // A screen-space-camera canvas whose camera handle reads null is treated like an overlay.
    const bool overScreen = m_renderMode == RenderMode::ScreenSpaceOverlay ||
                            (m_renderMode == RenderMode::ScreenSpaceCamera && m_worldCamera.Get() == nullptr);
    if (rect == nullptr || !overScreen || !IsRootCanvas())
        return;
    const float width = static_cast<float>(Screen::Width());
    const float height = static_cast<float>(Screen::Height());
    const Vector3 scale{m_scaleFactor, m_scaleFactor, m_scaleFactor};
    // On a 1920 by 1080 screen with scale factor 2 this is 960 by 540 units, which the local scale
    // brings back to 1920 by 1080 pixels.
    const Vector2 size{width / m_scaleFactor, height / m_scaleFactor};
    // This runs every frame, so each property is set only when it differs.
    if (rect->AnchorMin() != Vector2{0.5f, 0.5f} || rect->AnchorMax() != Vector2{0.5f, 0.5f})
    {
        rect->SetAnchorMin({0.5f, 0.5f});
        rect->SetAnchorMax({0.5f, 0.5f});
    }
    if (rect->SizeDelta() != size)
        rect->SetSizeDelta(size);
    if (rect->LocalScale() != scale)
        rect->SetLocalScale(scale);
    const Vector3 centre{width / 2.0f, height / 2.0f, 0.0f};
    if (rect->Position() != centre)
        rect->SetPosition(centre);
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
    if (factor <= 0.0f || factor == m_scaleFactor)
        return;
    m_scaleFactor = factor;
    PlaceOverScreen();
}

Canvas* Canvas::ParentCanvas() const
{
    for (Transform* t = GetTransform()->Parent(); t != nullptr; t = t->Parent())
    {
        for (Canvas* canvas : t->GetSceneObject()->GetComponents<Canvas>())
        {
            // Disabled canvases are passed over, so a canvas below only disabled ones counts as a
            // root.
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
    // The parent applies the same rule in turn, so the result comes from the nearest overriding
    // canvas upwards, or from the root.
    return parent != nullptr ? parent->EffectiveSortingOrder() : m_sortingOrder;
}

} // namespace Ostrel
