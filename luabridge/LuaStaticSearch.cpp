// The scene-object search functions of LuaStatic: children by name, path or
// name prefix, components by class name, and hiding renderers.
#include "luabridge/LuaStatic.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Transform.h"
#include "util/StringOridnalExtensions.h"

#include <stdexcept>
#include <string>

using Ostrel::SceneObject;
using Ostrel::Transform;

Transform* LuaStatic::FindChildRecursive(const Transform& t, std::string_view name)
{
    // Find is asked at this level before any child is entered, so a match it gives here wins over
    // deeper ones.
    if (Transform* found = t.Find(name))
        return found;
    for (int i = 0; i < t.ChildCount(); ++i)
    {
        // Each child becomes the root of its own search, and its whole subtree is finished before
        // the next sibling. A transform without children ends the recursion.
        if (Transform* found = FindChildRecursive(*t.GetChild(i), name))
            return found;
    }
    return nullptr;
}

SceneObject* LuaStatic::FindChildDirect(const SceneObject& obj, std::string_view name, bool recursive)
{
    // "." and ".." are settled before Find sees the name, whatever recursive says. The cast is
    // needed because obj comes in const but is handed back mutable.
    if (name == ".")
        return const_cast<SceneObject*>(&obj);
    const Transform& t = *obj.GetTransform();
    // An object without a parent yields null for "..".
    if (name == "..")
        return t.Parent() != nullptr ? t.Parent()->GetSceneObject() : nullptr;
    const Transform* found = recursive ? FindChildRecursive(t, name) : t.Find(name);
    return found != nullptr ? found->GetSceneObject() : nullptr;
}

SceneObject* LuaStatic::FindChildByPrefix(const SceneObject& obj, std::string_view prefix, bool recursive)
{
    const Transform& t = *obj.GetTransform();
    for (int i = 0; i < t.ChildCount(); ++i)
    {
        SceneObject* child = t.GetChild(i)->GetSceneObject();
        // The child is tested before its descendants, and those before its next sibling. With
        // children A (holding Btn1) and Btn2, prefix "Btn" gives Btn1 when recursive, otherwise
        // Btn2. The name of obj itself is not tested.
        if (StringOridnalExtensions::StartsWithOrdinal(child->Name(), prefix))
            return child;
        if (recursive)
        {
            if (SceneObject* found = FindChildByPrefix(*child, prefix, true))
                return found;
        }
    }
    return nullptr;
}

SceneObject* LuaStatic::FindChildRecursively(const SceneObject& obj, std::string_view name)
{
    if (name.starts_with('/'))
        return nullptr;
    // A name without a slash is searched through all levels, and "." and ".." work too. A path
    // such as "a/b" gets a single Find from obj, with no retry from deeper levels.
    if (name.find('/') == std::string_view::npos)
        return FindChildDirect(obj, name, true);
    const Transform* found = obj.GetTransform()->Find(name);
    return found != nullptr ? found->GetSceneObject() : nullptr;
}

std::vector<Ostrel::Component*>
LuaStatic::GetComponentsInChildren(const SceneObject& obj, std::string_view className, bool includeInactive)
{
    const HostType* type = HostType::FindByFullName(className);
    const Ostrel::ComponentType* componentType = type != nullptr ? type->GetComponentType() : nullptr;
    // An unknown class name and a known type that is no component both end here, so neither is
    // mistaken for an empty result.
    if (componentType == nullptr)
        throw std::invalid_argument("GetComponentsInChildren: no component class named " +
                                    std::string(className));
    return obj.GetComponentsInChildren(*componentType, includeInactive);
}

void LuaStatic::RenderHide(const SceneObject& obj, bool hide)
{
    // Earlier states are not remembered: hide = false enables every renderer found, including
    // those disabled before hiding.
    for (Ostrel::Renderer* renderer : obj.GetComponentsInChildren<Ostrel::Renderer>(false))
        renderer->SetEnabled(!hide);
}
