// Layout requests and the two passes of a layout rebuild.
#include "platform/canvas/LayoutRebuilder.h"

#include "platform/canvas/CanvasUpdateRegistry.h"
#include "platform/canvas/LayoutInterfaces.h"
#include "platform/canvas/LayoutUtility.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ScratchList.h"

#include <vector>

namespace Ostrel::UI
{

namespace
{

// Turns a layout request into one queued root, and carries out a rebuild as four recursive walks
// below a given rectangle. MarkLayoutForRebuild only climbs and registers with
// CanvasUpdateRegistry, while ForceRebuildLayoutImmediate does the work in the call itself. Both
// judge components by LayoutUtility::IsInForce, so a disabled group neither passes a request
// upwards nor lays anything out. The walks keep no state between them: results pass through the
// elements and rectangles, which makes their order essential.
template <class T> bool HasActive(const Transform& t)
{
    // A borrowed list: layout requests come at every scroll step.
    ScratchList<Component*> components;
    t.GetSceneObject()->GetComponents(ComponentType::Of<Component>(), *components);
    for (Component* component : *components)
    {
        if (dynamic_cast<T*>(component) != nullptr && LayoutUtility::IsInForce(component))
            return true;
    }
    return false;
}

template <class T> std::vector<T*> Active(const Transform& t)
{
    std::vector<T*> found;
    for (Component* component : t.GetSceneObject()->GetComponents<Component>())
    {
        if (T* typed = dynamic_cast<T*>(component); typed != nullptr && LayoutUtility::IsInForce(component))
            found.push_back(typed);
    }
    return found;
}

RectLayoutTransform* RectChild(const Transform& t, int i)
{
    return dynamic_cast<RectLayoutTransform*>(t.GetChild(i));
}

// Children first: an object's elements are asked only when it has elements
// or is a group (a subtree without either holds nothing to ask).
void CalculateInputs(RectLayoutTransform& rect, bool horizontal)
{
    // A group that is not an element still has children whose sizes it needs, so an empty element
    // list alone does not end the descent.
    const std::vector<ILayoutElement*> elements = Active<ILayoutElement>(rect);
    if (elements.empty() && !HasActive<ILayoutGroup>(rect))
        return;
    for (int i = 0; i < rect.ChildCount(); ++i)
    {
        if (RectLayoutTransform* child = RectChild(rect, i))
            CalculateInputs(*child, horizontal);
    }
    // Asked after the children, because a parent's totals may be built from sizes the children
    // have just worked out.
    for (ILayoutElement* element : elements)
    {
        if (horizontal)
            element->CalculateLayoutInputHorizontal();
        else
            element->CalculateLayoutInputVertical();
    }
}

void SetLayouts(RectLayoutTransform& rect, bool horizontal)
{
    const std::vector<ILayoutController*> controllers = Active<ILayoutController>(rect);
    // Ends the whole branch: controllers further down are not reached through an object that has
    // none in force.
    if (controllers.empty())
        return;
    const auto run = [horizontal](ILayoutController* controller)
    {
        if (horizontal)
            controller->SetLayoutHorizontal();
        else
            controller->SetLayoutVertical();
    };
    // Self controllers may change this object's own rectangle, which its groups then read when
    // they divide the space among the children.
    for (ILayoutController* controller : controllers)
    {
        if (dynamic_cast<ILayoutSelfController*>(controller) != nullptr)
            run(controller);
    }
    for (ILayoutController* controller : controllers)
    {
        if (dynamic_cast<ILayoutSelfController*>(controller) == nullptr)
            run(controller);
    }
    // Children come last so that their controllers work with the sizes the parent has just given
    // them.
    for (int i = 0; i < rect.ChildCount(); ++i)
    {
        if (RectLayoutTransform* child = RectChild(rect, i))
            SetLayouts(*child, horizontal);
    }
}

} // namespace

void LayoutRebuilder::MarkLayoutForRebuild(RectLayoutTransform* rect)
{
    if (rect == nullptr || rect->GetSceneObject() == nullptr)
        return;
    RectLayoutTransform* root = rect;
    // The climb stops at the first parent without an active group. With groups on A and B in the
    // chain A, B, C, a request on C queues A; if B has no group, C stays its own root even though
    // A has one.
    for (auto* parent = dynamic_cast<RectLayoutTransform*>(rect->Parent());
         parent != nullptr && HasActive<ILayoutGroup>(*parent);
         parent = dynamic_cast<RectLayoutTransform*>(parent->Parent()))
        root = parent;
    // Nothing above or on the rectangle would set a layout, so a rebuild would have no effect.
    if (root == rect && !HasActive<ILayoutController>(*rect))
        return;
    CanvasUpdateRegistry::RegisterLayoutForRebuild(root);
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectLayoutTransform* rect)
{
    if (rect == nullptr)
        return;
    // Widths are settled before the vertical inputs are asked, because a height can depend on the
    // width, as with wrapped text. Swapping the middle two calls would work out heights from old
    // widths.
    CalculateInputs(*rect, true);
    SetLayouts(*rect, true);
    CalculateInputs(*rect, false);
    SetLayouts(*rect, false);
}

} // namespace Ostrel::UI
