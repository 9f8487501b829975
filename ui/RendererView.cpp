// Renderer views: canvas order, visibility and mask clipping of 3D renderers.
#include "ui/RendererView.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/canvas/Camera.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasGroup.h"
#include "platform/canvas/Mask.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/TemplateComponents.h"
#include "platform/engine/Vector4.h"
#include "util/OstrelExtensions.h"

#include <algorithm>
#include <stdexcept>

namespace Ostrel::UI
{

namespace
{

// Shared scratch for the lookups, and the one corner buffer.
std::vector<Component*>& StencilMaskScratch()
{
    // One list shared by every view, created on first use. CollectMasks fills it and must leave it
    // empty.
    static std::vector<Component*> s_list;
    return s_list;
}

std::vector<Component*>& RectMaskScratch()
{
    static std::vector<Component*> s_list;
    return s_list;
}

Vector3 (&Corners())[4]
{
    // Shared as well: the contents hold only until the next GetWorldCorners into it, so read them
    // before moving on to another mask.
    static Vector3 s_corners[4];
    return s_corners;
}

// The overlap of two rectangles, or none.
bool Intersect(const Rect& a, const Rect& b, Rect& result)
{
    const float xMin = std::max(a.XMin(), b.XMin());
    const float yMin = std::max(a.YMin(), b.YMin());
    const float xMax = std::min(a.XMax(), b.XMax());
    const float yMax = std::min(a.YMax(), b.YMax());
    // Rectangles that merely touch do not overlap. On false the result is left as it was, so the
    // caller must set its own empty value. The result may be the same object as an input, because
    // all edges are read before it is written.
    if (xMax <= xMin || yMax <= yMin)
        return false;
    result = Rect::MinMaxRect(xMin, yMin, xMax, yMax);
    return true;
}

void ConfigureRendererView(Component& component, const TemplateComponents::Properties& properties)
{
    // The cast relies on this function being registered together with RendererView's own component
    // type.
    auto& view = static_cast<RendererView&>(component);
    for (const auto& [key, value] : properties)
    {
        // The number is cut toward zero: 2.9 becomes 2. Settings are applied one by one, so those
        // before an unknown key have taken effect when it throws.
        if (key == "RelativeSortingOrder")
            view.SetRelativeSortingOrder(static_cast<int>(TemplateComponents::ToFloat(key, value)));
        else if (key == "visible")
            view.SetVisible(TemplateComponents::ToBool(key, value));
        else if (key == "enabled")
            view.SetEnabled(TemplateComponents::ToBool(key, value));
        else
            throw std::invalid_argument("unknown RendererView setting " + key);
    }
}

} // namespace

void RendererView::RegisterTemplateType()
{
    TemplateComponents::Register("RendererView", ComponentType::Of<RendererView>(), &ConfigureRendererView);
}

void RendererView::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    // The renderers are not switched here: Refresh sets m_bRefreshed, and the next LateUpdate
    // writes their enabled state.
    Refresh();
}

Canvas* RendererView::GetCanvas()
{
    if (m_Canvas.Get() == nullptr)
        LookUpCanvas();
    return m_Canvas.Get();
}

CanvasGroup* RendererView::GetCanvasGroup()
{
    // Tests the canvas, not the group: a canvas without a group is a valid result and must not
    // cause a new search on each call.
    if (m_Canvas.Get() == nullptr)
        LookUpCanvas();
    return m_CanvasGroup.Get();
}

int RendererView::GetSortingOrder()
{
    const Canvas* canvas = GetCanvas();
    // Renderers themselves get one more than this, see ApplySortingOrder.
    return (canvas != nullptr ? canvas->SortingOrder() : 0) + m_RelativeSortingOrder;
}

void RendererView::LookUpCanvas()
{
    // Cleared first, so that a search without a result leaves no canvas or group from an earlier
    // parent.
    m_Canvas = Handle<Canvas>();
    m_CanvasGroup = Handle<CanvasGroup>();
    for (Transform* t = GetTransform(); t != nullptr; t = t->Parent())
    {
        auto* canvas = t->GetSceneObject()->GetComponent<Canvas>();
        if (canvas != nullptr && canvas->IsActiveAndEnabled())
        {
            m_Canvas = canvas;
            // Taken from the canvas's object alone; groups between the view and the canvas do not
            // affect visibility.
            m_CanvasGroup = t->GetSceneObject()->GetComponent<CanvasGroup>();
            return;
        }
    }
}

void RendererView::CollectMasks()
{
    m_masksTransforms.clear();
    std::vector<Component*>& stencil = StencilMaskScratch();
    std::vector<Component*>& rect = RectMaskScratch();
    stencil = GetSceneObject()->GetComponentsInParent(ComponentType::Of<Mask>(), true);
    rect = GetSceneObject()->GetComponentsInParent(ComponentType::Of<RectMask2D>(), true);
    for (const std::vector<Component*>* found : {&stencil, &rect})
    {
        for (Component* mask : *found)
        {
            // Both mask kinds are treated as plain rectangles; a mask without a layout rectangle
            // is left out.
            if (auto* transform = dynamic_cast<RectLayoutTransform*>(mask->GetTransform()))
                m_masksTransforms.emplace_back(transform);
        }
    }
    // Emptied so that no raw component pointers outlive this call; the view itself keeps handles.
    stencil.clear();
    rect.clear();
}

void RendererView::Refresh()
{
    // Newly collected renderers may have any enabled state, so the next ApplyVisible must write it
    // even if the visibility is unchanged.
    m_bRefreshed = true;
    LookUpCanvas();
    m_renderers.clear();
    for (Renderer* renderer : GetSceneObject()->GetComponentsInChildren<Renderer>(true))
        m_renderers.emplace_back(renderer);
    CollectMasks();
    if (m_Canvas.Get() != nullptr)
        ForceOrderAndClipRect();
}

void RendererView::ForceOrderAndClipRect()
{
    // Resets both remembered values to ones that differ from real results, so the values are
    // written to renderers that have just been collected. Even a fully clipped view, (0, 0, 0, 0),
    // differs from c_emptyRect, which starts at -1.
    m_lastRendererSortingOrder = INT_MIN;
    ApplySortingOrder();
    m_lastMaskRect = c_emptyRect;
    ApplyClipRect();
}

void RendererView::OnEnable()
{
    UIBehaviour::OnEnable();
    m_LastVisible = VisibleState::Unknown;
    Refresh();
}

void RendererView::OnDisable(DisableReason reason)
{
    UIBehaviour::OnDisable(reason);
    m_LastVisible = VisibleState::Invisible;
    Refresh();
}

void RendererView::OnCanvasHierarchyChanged()
{
    // Dropped even while inactive, so that a later getter call searches again instead of returning
    // the old canvas.
    m_Canvas = Handle<Canvas>();
    m_CanvasGroup = Handle<CanvasGroup>();
    if (!IsActive())
        return;
    LookUpCanvas();
    // Masks depend on the parents and are collected again; the renderers below the view are kept
    // from the last Refresh.
    CollectMasks();
    if (m_Canvas.Get() != nullptr)
        ForceOrderAndClipRect();
}

void RendererView::LateUpdate()
{
    // Visibility comes first because it sets the state tested next. Hidden views skip the mask
    // work, and a view that becomes visible gets its current clip in the same frame.
    ApplyVisible();
    if (m_LastVisible == VisibleState::Visible)
        ApplyClipRect();
}

// Called only through ForceOrderAndClipRect, so a changed relative or canvas order reaches the
// renderers at the next Refresh or canvas hierarchy change, not every frame.
void RendererView::ApplySortingOrder()
{
    const Canvas* canvas = m_Canvas.Get();
    if (canvas == nullptr)
        return;
    const int order = canvas->SortingOrder() + m_RelativeSortingOrder;
    if (order == m_lastRendererSortingOrder)
        return;
    m_lastRendererSortingOrder = order;
    for (const Handle<Renderer>& renderer : m_renderers)
    {
        // Canvas order 10 and relative order 3 give 13, and the renderers draw at 14. The handle
        // is tested because a renderer may have gone since it was collected.
        if (renderer.Get() != nullptr)
            renderer->SetSortingOrder(order + 1);
    }
}

void RendererView::ApplyVisible()
{
    const CanvasGroup* group = m_CanvasGroup.Get();
    // The alpha is read each frame, so a group faded to 0 switches the renderers off without a
    // call to the view. No group counts as shown.
    const bool visible = m_visible && (group == nullptr || group->GetAlpha() > 0.0f);
    const VisibleState state = visible ? VisibleState::Visible : VisibleState::Invisible;
    if (m_bRefreshed || m_LastVisible == VisibleState::Unknown || m_LastVisible != state)
    {
        for (const Handle<Renderer>& renderer : m_renderers)
        {
            if (renderer.Get() != nullptr)
                renderer->SetEnabled(visible);
        }
        m_bRefreshed = false;
    }
    m_LastVisible = state;
}

void RendererView::ApplyClipRect()
{
    const Canvas* canvas = m_Canvas.Get();
    if (canvas == nullptr)
        return;
    // Without masks this stays as it is: in viewport units, the whole view.
    Rect clip = c_fullRect;
    if (!m_masksTransforms.empty())
    {
        // Also null when a canvas of another mode has no camera; the corners are then used
        // unprojected.
        const Camera* camera =
            canvas->GetRenderMode() != RenderMode::ScreenSpaceOverlay ? canvas->WorldCamera() : nullptr;
        Vector3(&corners)[4] = Corners();
        bool empty = false;
        for (const Handle<RectLayoutTransform>& mask : m_masksTransforms)
        {
            // Once the overlap is empty no further mask can widen it, so the rest are skipped.
            if (mask.Get() == nullptr || empty)
                continue;
            mask->GetWorldCorners(corners);
            if (camera != nullptr)
            {
                // Corners 0 and 2 are opposite, enough for an upright rectangle. Dividing by the
                // pixel size gives viewport units: x 480 on a 1920 wide camera becomes 0.25.
                const Vector3 low = camera->WorldToScreenPoint(corners[0]);
                const Vector3 high = camera->WorldToScreenPoint(corners[2]);
                const auto width = static_cast<float>(camera->PixelWidth());
                const auto height = static_cast<float>(camera->PixelHeight());
                const Rect viewport =
                    Rect::MinMaxRect(low.x / width, low.y / height, high.x / width, high.y / height);
                if (!Intersect(clip, viewport, clip))
                {
                    clip = Rect(0.0f, 0.0f, 0.0f, 0.0f);
                    empty = true;
                }
            }
            else
            {
                clip = Rect::MinMaxRect(corners[0].x, corners[0].y, corners[2].x, corners[2].y);
            }
        }
    }
    // Unmoved masks give an equal rectangle, and no property is written.
    if (clip == m_lastMaskRect)
        return;
    m_lastMaskRect = clip;
    // Both x edges come before the y edges: x from 0.25 to 0.75 and y from 0 to 0.5 become (0.25,
    // 0.75, 0, 0.5).
    const Vector4 range(clip.XMin(), clip.XMax(), clip.YMin(), clip.YMax());
    for (const Handle<Renderer>& renderer : m_renderers)
    {
        if (renderer.Get() != nullptr)
            OstrelExtensions::RendererExtension::SetVectorProperty(renderer.Get(), "_ClipRange", range);
    }
}

} // namespace Ostrel::UI

using Ostrel::UI::RendererView;

// Scripts that add renderers or set RelativeSortingOrder call Refresh to have it applied. Reading
// canvas or canvasGroup may itself run the lookup.
KT_BIND_CLASS(RendererView, Ostrel::Events::UIBehaviour, "Ostrel.UI.RendererView", true,
              LuaBind::Property<&RendererView::RelativeSortingOrder, &RendererView::SetRelativeSortingOrder>(
                  "RelativeSortingOrder"),
              LuaBind::Property<&RendererView::Visible, &RendererView::SetVisible>("visible"),
              LuaBind::Property<&RendererView::GetCanvas, nullptr>("canvas"),
              LuaBind::Property<&RendererView::GetCanvasGroup, nullptr>("canvasGroup"),
              LuaBind::Method<&RendererView::GetSortingOrder>("GetSortingOrder"),
              LuaBind::Method<&RendererView::Refresh>("Refresh"));
