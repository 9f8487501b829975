// RendererView: 3D renderers (effects, meshes) placed inside a UI canvas draw
// with it. Every renderer below the view's object sorts one above the nearest
// canvas (plus a relative order), is shown only while the view is visible and
// that canvas's own canvas group has an alpha above 0, and gets the clip
// rectangle of the masks above it as the vector property "_ClipRange" (xMin,
// xMax, yMin, yMax; viewport units with a canvas camera, world units over an
// overlay canvas). Renderers are touched only when the order, the visibility
// or the rectangle changed. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/canvas/UIBehaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Rect.h"

#include <climits>
#include <vector>

namespace Ostrel
{
class Canvas;
class Renderer;
class RectLayoutTransform;
} // namespace Ostrel

namespace Ostrel::UI
{

class CanvasGroup;

class RendererView : public Events::UIBehaviour
{
public:
    enum class VisibleState
    {
        Unknown = 0,
        Invisible = 1,
        Visible = 2,
    };

    static constexpr Rect c_emptyRect{-1.0f, -1.0f, 0.0f, 0.0f};
    static constexpr Rect c_fullRect{0.0f, 0.0f, 1.0f, 1.0f};

    RendererView() = default;

    int RelativeSortingOrder() const { return m_RelativeSortingOrder; }
    void SetRelativeSortingOrder(int order) { m_RelativeSortingOrder = order; }
    bool Visible() const { return m_visible; }
    // A different value is stored and refreshes the view.
    void SetVisible(bool visible);
    // Looked up first when none is held.
    Canvas* GetCanvas();
    CanvasGroup* GetCanvasGroup();
    // The canvas's sorting order plus the relative order (the relative order
    // alone without a canvas).
    int GetSortingOrder();
    // Collects the renderers and masks again and, with a canvas, applies the
    // order and the clip rectangle at once.
    void Refresh();
    VisibleState LastVisible() const { return m_LastVisible; }

    // Makes the class known to object templates ("RelativeSortingOrder",
    // "visible").
    static void RegisterTemplateType();

protected:
    void OnEnable() override;
    void OnDisable(DisableReason reason) override;
    void OnCanvasHierarchyChanged() override;
    void LateUpdate() override;

private:
    void LookUpCanvas();
    void CollectMasks();
    void ApplySortingOrder();
    void ApplyVisible();
    void ApplyClipRect();
    void ForceOrderAndClipRect();

    int m_RelativeSortingOrder = 0;
    bool m_visible = true;
    Handle<Canvas> m_Canvas;
    Handle<CanvasGroup> m_CanvasGroup;
    std::vector<Handle<Renderer>> m_renderers;
    std::vector<Handle<RectLayoutTransform>> m_masksTransforms;
    int m_lastRendererSortingOrder = INT_MIN;
    Rect m_lastMaskRect = c_fullRect;
    bool m_bRefreshed = false;
    VisibleState m_LastVisible = VisibleState::Unknown;
};

} // namespace Ostrel::UI

KT_HOST_TYPE(Ostrel::UI::RendererView);
