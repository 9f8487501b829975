// The fade that follows whether a target is on screen.
#include "ui/SyncCanvasVisibility.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/canvas/Camera.h"
#include "platform/canvas/Mask.h"
#include "platform/canvas/RectLayoutUtility.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Time.h"

#include <algorithm>

using namespace Ostrel;

namespace OstrelAssist
{

// Fades a canvas group by whether the centre of a target element can be seen. Refresh caches the
// nearest active canvas, the group on the own object and the masks above the target; it runs on
// enabling and on hierarchy changes, and has to be called after SetTarget, which leaves the cached
// masks as they were. IsTargetVisible tests the centre against the screen and those masks, and
// LateUpdate moves the alpha one step towards the answer, while SetToDestValue jumps to it.
void SyncCanvasVisibility::Refresh()
{
    m_Canvas = nullptr;
    // Starts at the own object and climbs; the outer condition ends the climb once a canvas is
    // found. Disabled canvases are passed over.
    for (Transform* t = GetTransform(); t != nullptr && m_Canvas.Get() == nullptr; t = t->Parent())
        for (Canvas* c : t->GetSceneObject()->GetComponents<Canvas>())
            if (c->IsActiveAndEnabled())
            {
                m_Canvas = c;
                break;
            }
    m_CanvasGroup = GetSceneObject()->GetComponent<UI::CanvasGroup>();
    m_masksTransforms.clear();
    const RectLayoutTransform* target = m_Target.Get();
    if (target == nullptr)
        return;
    // The stencil masks nearest first, then the rectangular ones.
    for (const Transform* t = target->Parent(); t != nullptr; t = t->Parent())
        if (t->GetSceneObject()->GetComponent<UI::Mask>() != nullptr)
            if (auto* r = dynamic_cast<RectLayoutTransform*>(const_cast<Transform*>(t)))
                m_masksTransforms.emplace_back(r);
    // Both walks start at the parent, so a mask on the target itself does not count.
    for (const Transform* t = target->Parent(); t != nullptr; t = t->Parent())
        if (t->GetSceneObject()->GetComponent<UI::RectMask2D>() != nullptr)
            if (auto* r = dynamic_cast<RectLayoutTransform*>(const_cast<Transform*>(t)))
                m_masksTransforms.emplace_back(r);
}

void SyncCanvasVisibility::OnCanvasHierarchyChanged()
{
    // While inactive the cached objects may go stale; OnEnable looks them up again.
    if (IsActive())
        Refresh();
}

bool SyncCanvasVisibility::IsTargetVisible() const
{
    const RectLayoutTransform* target = m_Target.Get();
    // No target counts as not visible, so the group fades out.
    if (target == nullptr || (HideWhenTargetDeactive && !target->GetSceneObject()->ActiveInHierarchy()))
        return false;
    const Rect rect = target->GetRect();
    // The middle of the rectangle, not the pivot: with the pivot on the left edge, x = 0 and width
    // = 100 give 50.
    Vector3 centre = target->TransformPoint({rect.x + rect.width / 2.0f, rect.y + rect.height / 2.0f, 0.0f});
    const Canvas* canvas = m_Canvas.Get();
    // Without a camera the world position itself is taken as screen pixels.
    if (canvas != nullptr && canvas->WorldCamera() != nullptr)
        centre = canvas->WorldCamera()->WorldToScreenPoint(centre);
    const Vector2 point{centre.x, centre.y};
    if (point.x < 0.0f || point.y < 0.0f || point.x > static_cast<float>(Screen::Width()) ||
        point.y > static_cast<float>(Screen::Height()))
        return false;
    // One mask that misses the point is enough to hide the target. Masks destroyed since Refresh
    // are skipped.
    for (const Handle<RectLayoutTransform>& mask : m_masksTransforms)
        if (const RectLayoutTransform* m = mask.Get())
            if (!RectLayoutUtility::ScreenRect(*m).Contains(point))
                return false;
    return true;
}

void SyncCanvasVisibility::LateUpdate()
{
    UI::CanvasGroup* group = m_CanvasGroup.Get();
    if (group == nullptr)
        return;
    const float goal = IsTargetVisible() ? 1.0f : 0.0f;
    const float step = m_AlphaTweenSpeed * Time::DeltaTime();
    const float alpha = group->GetAlpha();
    // min and max stop the fade at its goal: at speed 2 and a 0.1 s frame the step is 0.2, so 0.9
    // rises to 1, not 1.1. An alpha already at its goal takes the second branch and stays there.
    group->SetAlpha(alpha < goal ? std::min(goal, alpha + step) : std::max(goal, alpha - step));
}

void SyncCanvasVisibility::SetToDestValue()
{
    // Uses the objects cached by the last Refresh, as the fade does.
    if (UI::CanvasGroup* group = m_CanvasGroup.Get())
        group->SetAlpha(IsTargetVisible() ? 1.0f : 0.0f);
}

} // namespace OstrelAssist

using OstrelAssist::SyncCanvasVisibility;

KT_BIND_CLASS(SyncCanvasVisibility, Ostrel::Events::UIBehaviour, "OstrelAssist.SyncCanvasVisibility", true,
              LuaBind::Property<&SyncCanvasVisibility::Target, &SyncCanvasVisibility::SetTarget>("Target"),
              LuaBind::Property<&SyncCanvasVisibility::AlphaTweenSpeed,
                                &SyncCanvasVisibility::SetAlphaTweenSpeed>("AlphaTweenSpeed"),
              LuaBind::Field<&SyncCanvasVisibility::HideWhenTargetDeactive>("HideWhenTargetDeactive"),
              LuaBind::Method<&SyncCanvasVisibility::Refresh>("Refresh"),
              LuaBind::Method<&SyncCanvasVisibility::SetToDestValue>("SetToDestValue"));
