// Canvas groups and the walk of the ray-cast filters above a graphic.
#include "platform/canvas/CanvasGroup.h"

#include "platform/canvas/Canvas.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"

namespace Ostrel::UI
{

namespace
{

// Calls visit(group) for each enabled group on obj and above it, nearest
// first, up to and including the first that ignores its parent groups;
// visit returns false to stop early.
template <class Visit> void VisitGroups(const SceneObject& obj, Visit visit)
{
    for (const Transform* t = obj.GetTransform(); t != nullptr; t = t->Parent())
    {
        // Acted on only after all groups of this object have been visited, so groups beside one
        // that ignores its parents still count, whatever the component order.
        bool last = false;
        for (CanvasGroup* group : t->GetSceneObject()->GetComponents<CanvasGroup>())
        {
            if (!group->Enabled())
                continue;
            if (!visit(*group))
                return;
            last = last || group->IgnoreParentGroups();
        }
        if (last)
            return;
    }
}

} // namespace

bool CanvasGroup::IsRaycastLocationValid(const Vector2& /*screenPosition*/, Camera* /*eventCamera*/)
{
    // False makes PassesRaycastFilters reject the ray cast for the graphics below this group too,
    // unless the walk up from them ends sooner.
    return m_blocksRaycasts;
}

float CanvasGroup::EffectiveAlpha(const SceneObject& obj)
{
    float alpha = 1.0f;
    VisitGroups(obj,
                [&alpha](const CanvasGroup& group)
                {
                    // Alphas multiply up the hierarchy: 0.5 inside 0.5 gives 0.25. With no enabled
                    // group the result stays 1.
                    alpha *= group.GetAlpha();
                    return true;
                });
    return alpha;
}

bool CanvasGroup::EffectiveInteractable(const SceneObject& obj)
{
    bool interactable = true;
    VisitGroups(obj,
                [&interactable](const CanvasGroup& group)
                {
                    // Returning the value also steers the walk: the first group that is not
                    // interactable settles the answer as false, and true needs every visited group
                    // to agree.
                    interactable = group.Interactable();
                    return interactable;
                });
    return interactable;
}

// Walks from the object to the root and asks each filter on the way; the first refusal decides. An
// object with no filters passes.
bool PassesRaycastFilters(const SceneObject& obj, const Vector2& screenPosition, Camera* eventCamera)
{
    for (const Transform* t = obj.GetTransform(); t != nullptr; t = t->Parent())
    {
        bool last = false;
        for (Component* component : t->GetSceneObject()->GetComponents<Component>())
        {
            // A canvas that overrides the sorting cuts the graphic off from filters on higher
            // objects, though the remaining components here are still asked.
            if (const auto* canvas = dynamic_cast<const Canvas*>(component);
                canvas != nullptr && canvas->OverrideSorting())
                last = true;
            auto* filter = dynamic_cast<ICanvasRaycastFilter*>(component);
            // A filter that is not a Behaviour has no enabled state and is always asked.
            const auto* behaviour = dynamic_cast<const Behaviour*>(component);
            if (filter == nullptr || (behaviour != nullptr && !behaviour->Enabled()))
                continue;
            // Disabled groups were skipped above, so only an enabled one can end the walk.
            if (const auto* group = dynamic_cast<const CanvasGroup*>(component);
                group != nullptr && group->IgnoreParentGroups())
                last = true;
            if (!filter->IsRaycastLocationValid(screenPosition, eventCamera))
                return false;
        }
        if (last)
            return true;
    }
    return true;
}

} // namespace Ostrel::UI
