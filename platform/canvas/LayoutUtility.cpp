// The sizes of layout elements by priority.
#include "platform/canvas/LayoutUtility.h"

#include "platform/canvas/LayoutInterfaces.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ScratchList.h"

#include <algorithm>

namespace Ostrel::UI
{

// Works out one size of a rectangle by scanning all components on its object and keeping the
// answer of the strongest layout element. The minimum, preferred and flexible queries differ only
// in the member function they pass to GetLayoutProperty, which calls it on each element in force.
// Nothing is cached, so each call sees the current component state, and elements must have
// finished their input pass for the answer to be current.
bool LayoutUtility::IsInForce(const Component* component)
{
    const auto* behaviour = dynamic_cast<const Behaviour*>(component);
    return behaviour == nullptr || behaviour->IsActiveAndEnabled();
}

bool LayoutUtility::IgnoresLayout(const RectLayoutTransform& rect)
{
    ScratchList<Component*> components;
    rect.GetSceneObject()->GetComponents(ComponentType::Of<Component>(), *components);
    for (Component* component : *components)
    {
        // One ignorer in force that says yes is enough; others on the object cannot overrule it.
        if (const auto* ignorer = dynamic_cast<const ILayoutIgnorer*>(component);
            ignorer != nullptr && IsInForce(component) && ignorer->IgnoreLayout())
            return true;
    }
    return false;
}

float LayoutUtility::GetLayoutProperty(const RectLayoutTransform& rect, Property property, float defaultValue)
{
    // An ignored object gets 0 here, not defaultValue.
    if (IgnoresLayout(rect))
        return 0.0f;
    float value = defaultValue;
    // The lowest int, so that an element of any priority can take part.
    int priority = -2147483647 - 1;
    ScratchList<Component*> components;
    rect.GetSceneObject()->GetComponents(ComponentType::Of<Component>(), *components);
    for (Component* component : *components)
    {
        const auto* element = dynamic_cast<const ILayoutElement*>(component);
        if (element == nullptr || !IsInForce(component))
            continue;
        const int elementPriority = element->LayoutPriority();
        if (elementPriority < priority)
            continue;
        const float given = (element->*property)();
        // Skipped before the priority is raised, so an element that gives nothing does not shut
        // out weaker ones. If priority 1 gives -1 and priority 0 gives 80, the result is 80. If
        // priority 1 gives 50 it replaces the 80, and a second one giving 60 lifts the result to
        // 60.
        if (given < 0.0f)
            continue;
        if (elementPriority > priority)
        {
            value = given;
            priority = elementPriority;
        }
        else
        {
            value = std::max(value, given);
        }
    }
    return value;
}

float LayoutUtility::GetMinSize(const RectLayoutTransform& rect, int axis)
{
    return GetLayoutProperty(rect, axis == 0 ? &ILayoutElement::MinWidth : &ILayoutElement::MinHeight, 0.0f);
}

float LayoutUtility::GetPreferredSize(const RectLayoutTransform& rect, int axis)
{
    // Keeps preferred from falling below minimum even when different elements supply them: minimum
    // 100 and preferred 60 give 100.
    const float min = GetMinSize(rect, axis);
    return std::max(
        min, GetLayoutProperty(
                 rect, axis == 0 ? &ILayoutElement::PreferredWidth : &ILayoutElement::PreferredHeight, 0.0f));
}

float LayoutUtility::GetFlexibleSize(const RectLayoutTransform& rect, int axis)
{
    return GetLayoutProperty(
        rect, axis == 0 ? &ILayoutElement::FlexibleWidth : &ILayoutElement::FlexibleHeight, 0.0f);
}

} // namespace Ostrel::UI
