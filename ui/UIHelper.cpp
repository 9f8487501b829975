// Layout helpers.
#include "ui/UIHelper.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/HostObject.h"
#include "luabridge/LuaBind.h"
#include "platform/canvas/CanvasGroup.h"
#include "platform/canvas/LayoutElement.h"
#include "platform/canvas/LayoutRebuilder.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "ui/SceneObjectCloner.h"

#include <algorithm>
#include <cmath>

namespace Ostrel::UI
{

// Positions, angles and scale are relative to the parent, so a target under a different parent
// does not land at the source's place in the world.
void UIHelper::CopyRectTransform(RectLayoutTransform& target, const RectLayoutTransform& source)
{
    target.SetAnchoredPosition(source.AnchoredPosition());
    target.SetAnchoredPosition3D(source.AnchoredPosition3D());
    target.SetAnchorMax(source.AnchorMax());
    target.SetAnchorMin(source.AnchorMin());
    target.SetOffsetMax(source.OffsetMax());
    target.SetOffsetMin(source.OffsetMin());
    target.SetPivot(source.Pivot());
    target.SetSizeDelta(source.SizeDelta());
    target.SetLocalEulerAngles(source.LocalEulerAngles());
    target.SetLocalScale(source.LocalScale());
}

// Finds the matrix that leads from where a camera-space canvas should stand to where it stands
// now. Without a canvas, in another render mode or without a camera there is nothing to correct,
// and the identity is returned.
Matrix4x4 UIHelper::MakeScreenSpaceCanvasCorrectionMatrix(const Canvas* canvas)
{
    if (canvas == nullptr || canvas->GetRenderMode() != RenderMode::ScreenSpaceCamera ||
        canvas->WorldCamera() == nullptr)
        return Matrix4x4::Identity();
    const Transform* cameraTransform = canvas->WorldCamera()->GetTransform();
    const Transform* canvasTransform = canvas->GetTransform();
    const Quaternion rotation = cameraTransform->Rotation();
    // The expected place is on the camera's forward axis at the plane distance, turned like the
    // camera.
    const Vector3 forward = rotation * Vector3{0.0f, 0.0f, 1.0f};
    const Vector3 at = cameraTransform->Position() + forward * canvas->PlaneDistance();
    const Matrix4x4 placement = Matrix4x4::TRS(at, rotation, canvasTransform->LocalScale());
    // The result M satisfies M * placement = the canvas's real matrix. With an unrotated camera at
    // the origin, plane distance 100 and a canvas of matching rotation and scale at z 90, M moves
    // by -10 along z; at z 100 it is the identity.
    return canvasTransform->LocalToWorldMatrix() * placement.Inverse();
}

namespace
{

using Align = UIHelper::ScrollToChildAlign;

// The world corners of content, child and viewport, after the content's
// layout was rebuilt; false (with the warning for a child outside the
// content) when the scroll cannot be made.
struct ScrollCorners
{
    // The callers take [0] as the lower left corner, [1] as the one above it and [3] as the one to
    // its right: widths are [3].x - [0].x and heights [1].y - [0].y. These are world axes, so the
    // sizes hold for a scroll that is not rotated.
    Vector3 content[4];
    Vector3 child[4];
    Vector3 view[4];
};

bool TakeScrollCorners(ScrollRect* scroll, SceneObject* child, ScrollCorners& corners)
{
    if (scroll == nullptr || child == nullptr || scroll->Content() == nullptr)
        return false;
    RectLayoutTransform* content = scroll->Content();
    if (!child->GetTransform()->IsChildOf(content))
    {
        EngineLog::LogWarning("ScrollToChildObject: sceneObject(" + child->Name() +
                              ") is not the scroll's child");
        return false;
    }
    auto* childRect = dynamic_cast<RectLayoutTransform*>(child->GetTransform());
    RectLayoutTransform* viewport = scroll->Viewport();
    if (viewport == nullptr || childRect == nullptr)
        return false;
    // Has to come before the corners are read: a child added or resized in this frame would
    // otherwise be measured at its old place.
    LayoutRebuilder::ForceRebuildLayoutImmediate(content);
    content->GetWorldCorners(corners.content);
    childRect->GetWorldCorners(corners.child);
    viewport->GetWorldCorners(corners.view);
    return true;
}

// (childStart - contentStart - offset) / (content - view) limited to 0..1;
// false when the content is as large as the view (no position to take).
bool ScrollPosition(float childStart, float contentStart, float offset, float contentSize, float viewSize,
                    float& position)
{
    // Offset is the distance to leave between the start of the view and the start of the child.
    // Child at 300, content at 0, offset 50, content 1000 and view 500 give 250 / 500 = 0.5.
    // Dividing before the test is harmless for floats: a zero range yields infinity or NaN, which
    // is then rejected, and position stays unset.
    const float range = contentSize - viewSize;
    const float value = (childStart - contentStart - offset) / range;
    if (range == 0.0f || !std::isfinite(value))
        return false;
    position = std::clamp(value, 0.0f, 1.0f);
    return true;
}

// Works in both directions, despite its name. A hidden object stays active, so its components keep
// running; it turns transparent, ignores input and is moved far back along z.
void Hide(SceneObject* obj, bool visible)
{
    CanvasGroup* group = obj->GetComponent<CanvasGroup>();
    // The group is added on first use and stays on the object afterwards.
    if (group == nullptr)
        group = obj->AddComponent<CanvasGroup>();
    group->SetAlpha(visible ? 1.0f : 0.0f);
    group->SetInteractable(visible);
    group->SetBlocksRaycasts(visible);
    Transform* t = obj->GetTransform();
    const Vector3 local = t->LocalPosition();
    // Showing puts the local z at 0, whatever it was before hiding.
    t->SetLocalPosition({local.x, local.y, visible ? 0.0f : -10000.0f});
    if (visible && !obj->ActiveSelf())
        obj->SetActive(true);
}

} // namespace

void UIHelper::ScrollToChildObject(ScrollRect* scroll, SceneObject* child, ScrollToChildAlign align)
{
    ScrollCorners c;
    if (!TakeScrollCorners(scroll, child, c))
        return;
    if (scroll->Horizontal())
    {
        const float viewWidth = c.view[3].x - c.view[0].x;
        const float childWidth = c.child[3].x - c.child[0].x;
        // Slack is the room left beside the child, negative when the child is wider than the view.
        // View 500 and child 100 give 400: offset 0 puts the child flush left, 200 in the middle,
        // 400 flush right. An alignment without a meaning on this axis, such as Top, keeps 0.
        const float slack = viewWidth - childWidth;
        float offset = 0.0f;
        if (align == Align::Middle)
            offset = slack / 2.0f;
        else if (align == Align::Right)
            offset = slack;
        else if (align == Align::Insight || align == Align::Insight2)
        {
            // A child cut off on the left is brought flush left, and one fully in view needs no
            // scroll. If it is cut off on the right, Insight puts it flush right; Insight2 does so
            // just for a child wider than the view and otherwise puts it flush left.
            if (c.child[0].x < c.view[0].x)
                offset = 0.0f;
            else if (c.child[3].x <= c.view[3].x)
                return;
            else
                offset = align == Align::Insight || slack < 0.0f ? slack : 0.0f;
        }
        float position = 0.0f;
        if (ScrollPosition(c.child[0].x, c.content[0].x, offset, c.content[3].x - c.content[0].x, viewWidth,
                           position))
            scroll->SetHorizontalNormalizedPosition(position);
    }
    if (scroll->Vertical())
    {
        const float viewHeight = c.view[1].y - c.view[0].y;
        const float childHeight = c.child[1].y - c.child[0].y;
        // Vertical positions count from the bottom, so here offset 0 is flush with the lower edge
        // of the view and the full slack is flush with the upper one.
        const float slack = viewHeight - childHeight;
        float offset = 0.0f;
        if (align == Align::Top)
            offset = slack;
        else if (align == Align::Middle)
            offset = slack / 2.0f;
        else if (align == Align::Insight || align == Align::Insight2)
        {
            // A child reaching above the view is brought flush with the top. One cut off below
            // goes flush with the bottom, except that Insight2 shows the top of a child taller
            // than the view: child 600 in view 500 gives offset -100, leaving its lower 100
            // outside.
            if (c.child[1].y > c.view[1].y)
                offset = slack;
            else if (c.child[0].y >= c.view[0].y)
                return;
            else
                offset = align == Align::Insight2 && slack < 0.0f ? slack : 0.0f;
        }
        float position = 0.0f;
        if (ScrollPosition(c.child[0].y, c.content[0].y, offset, c.content[1].y - c.content[0].y, viewHeight,
                           position))
            scroll->SetVerticalNormalizedPosition(position);
    }
}

// Measures what ScrollToChildObject2 takes as ratioBottom, so a child's place in the view can be
// noted before the content changes and set again afterwards. A view from y 100 to 500 and a child
// whose lower edge is at 200 give 0.25.
float UIHelper::GetRatioToViewBottom(ScrollRect* scroll, SceneObject* child)
{
    if (scroll == nullptr || child == nullptr || scroll->Content() == nullptr ||
        scroll->Viewport() == nullptr)
        return 0.0f;
    auto* childRect = dynamic_cast<RectLayoutTransform*>(child->GetTransform());
    if (childRect == nullptr)
        return 0.0f;
    LayoutRebuilder::ForceRebuildLayoutImmediate(scroll->Content());
    Vector3 childCorners[4];
    Vector3 view[4];
    childRect->GetWorldCorners(childCorners);
    scroll->Viewport()->GetWorldCorners(view);
    const float height = view[1].y - view[0].y;
    const float ratio = (childCorners[0].y - view[0].y) / height;
    // A view without height gives 0, the same answer as a missing part or a child exactly at the
    // bottom.
    return height != 0.0f && std::isfinite(ratio) ? ratio : 0.0f;
}

void UIHelper::ScrollToChildObject2(ScrollRect* scroll, SceneObject* child, float ratioBottom)
{
    ScrollCorners c;
    if (!TakeScrollCorners(scroll, child, c))
        return;
    if (scroll->Vertical())
    {
        const float viewHeight = c.view[1].y - c.view[0].y;
        // A ratio of 0.25 in a view 400 high leaves 100 below the child. Negative ratios count as
        // 0, so a child that was below the view comes back at its lower edge.
        const float offset = ratioBottom > 0.0f ? viewHeight * ratioBottom : 0.0f;
        float position = 0.0f;
        if (ScrollPosition(c.child[0].y, c.content[0].y, offset, c.content[1].y - c.content[0].y, viewHeight,
                           position))
            scroll->SetVerticalNormalizedPosition(position);
    }
    if (scroll->Horizontal())
    {
        const float viewWidth = c.view[3].x - c.view[0].x;
        // The same ratio is used across, measured from the left edge of the view.
        const float offset = ratioBottom > 0.0f ? viewWidth * ratioBottom : 0.0f;
        float position = 0.0f;
        if (ScrollPosition(c.child[0].x, c.content[0].x, offset, c.content[3].x - c.content[0].x, viewWidth,
                           position))
            scroll->SetHorizontalNormalizedPosition(position);
    }
}

void UIHelper::SetVisibleByCanvasGroup(SceneObject* obj, bool visible)
{
    if (obj != nullptr)
        Hide(obj, visible);
}

void UIHelper::SetLayoutElementVisibleByCanvasGroup(SceneObject* obj, bool visible)
{
    if (obj == nullptr)
        return;
    Hide(obj, visible);
    // Takes the hidden object out of its parent's layout so that the neighbours close up. No
    // LayoutElement is added: an object without one is hidden but keeps its slot.
    if (LayoutElement* element = obj->GetComponent<LayoutElement>())
        element->SetIgnoreLayout(!visible);
}

// Items switched with this toggler keep their slot in the layout when hidden; the one set by
// ToggleLayoutElementClonerVisibleByCanvasGroup also frees the slot of items that have a
// LayoutElement.
void UIHelper::ToggleSceneObjectClonerVisibleByCanvasGroup(::SceneObjectCloner* cloner)
{
    if (cloner != nullptr)
        cloner->SetItemVisibleToggler(&UIHelper::SetVisibleByCanvasGroup);
}

void UIHelper::ToggleLayoutElementClonerVisibleByCanvasGroup(::SceneObjectCloner* cloner)
{
    if (cloner != nullptr)
        cloner->SetItemVisibleToggler(&UIHelper::SetLayoutElementVisibleByCanvasGroup);
}

} // namespace Ostrel::UI

namespace
{

// CopyRectTransform takes references, so a nil passed by a script has to be caught here; the call
// then does nothing.
void CopyRectTransformFromLua(Ostrel::RectLayoutTransform* target, Ostrel::RectLayoutTransform* source)
{
    if (target != nullptr && source != nullptr)
        Ostrel::UI::UIHelper::CopyRectTransform(*target, *source);
}

} // namespace

// Just CopyRectTransform needs a wrapper. The other functions are bound directly because they take
// pointers and check them for null themselves.
KT_BIND_CLASS(
    Ostrel::UI::UIHelper, HostObject, "Ostrel.UI.UIHelper", true,
    LuaBind::StaticMethod<&CopyRectTransformFromLua>("CopyRectTransform"),
    LuaBind::StaticMethod<&Ostrel::UI::UIHelper::MakeScreenSpaceCanvasCorrectionMatrix>(
        "MakeScreenSpaceCanvasCorrectionMatrix"),
    LuaBind::StaticMethod<&Ostrel::UI::UIHelper::ScrollToChildObject>("ScrollToChildObject"),
    LuaBind::StaticMethod<&Ostrel::UI::UIHelper::GetRatioToViewBottom>("GetRatioToViewBottom"),
    LuaBind::StaticMethod<&Ostrel::UI::UIHelper::ScrollToChildObject2>("ScrollToChildObject2"),
    LuaBind::StaticMethod<&Ostrel::UI::UIHelper::SetVisibleByCanvasGroup>("SetVisibleByCanvasGroup"),
    LuaBind::StaticMethod<&Ostrel::UI::UIHelper::SetLayoutElementVisibleByCanvasGroup>(
        "SetLayoutElementVisibleByCanvasGroup"),
    LuaBind::StaticMethod<&Ostrel::UI::UIHelper::ToggleSceneObjectClonerVisibleByCanvasGroup>(
        "ToggleSceneObjectClonerVisibleByCanvasGroup"),
    LuaBind::StaticMethod<&Ostrel::UI::UIHelper::ToggleLayoutElementClonerVisibleByCanvasGroup>(
        "ToggleLayoutElementClonerVisibleByCanvasGroup"));
