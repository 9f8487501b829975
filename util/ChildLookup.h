// ChildLookup: the children of a scene object by relative path ("a/b"),
// with the component the caller needs, failing loudly where a template
// must have them.
#pragma once

#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"

#include <stdexcept>
#include <string>
#include <string_view>

class ChildLookup
{
public:
    // Null when there is no such child (inactive children count).
    static Ostrel::SceneObject* FindChild(const Ostrel::SceneObject& obj, std::string_view path)
    {
        const Ostrel::Transform* child = obj.GetTransform()->Find(path);
        return child != nullptr ? child->GetSceneObject() : nullptr;
    }
    template <class T> static T* FindChildComponent(const Ostrel::SceneObject& obj, std::string_view path)
    {
        const Ostrel::SceneObject* child = FindChild(obj, path);
        return child != nullptr ? child->GetComponent<T>() : nullptr;
    }
    // std::runtime_error "RequireChild failed to find child with path: P,
    // on: NAME" when it is missing.
    static Ostrel::SceneObject& RequireChild(const Ostrel::SceneObject& obj, std::string_view path)
    {
        Ostrel::SceneObject* child = FindChild(obj, path);
        if (child == nullptr)
            throw std::runtime_error("RequireChild failed to find child with path: " + std::string(path) +
                                     ", on: " + obj.Name());
        return *child;
    }
    // The same, and "RequireChildComponent failed to get component on: P"
    // when the child lacks the component.
    template <class T> static T& RequireChildComponent(const Ostrel::SceneObject& obj, std::string_view path)
    {
        T* component = RequireChild(obj, path).template GetComponent<T>();
        if (component == nullptr)
            throw std::runtime_error("RequireChildComponent failed to get component on: " +
                                     std::string(path) + ", on: " + obj.Name());
        return *component;
    }
};
