// A named object in a scene: a transform, components, a layer, a tag and
// the active state. Created with Create, owned by the engine; components are
// owned by their scene object. Component lookups return raw pointers for
// immediate use; keep a Handle to hold one across frames.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Ostrel
{

class ComponentType;
class Scene;
class Transform;

// The kind of transform a new scene object carries.
enum class TransformKind
{
    Plain,
    RectLayout,
};

class SceneObject final : public Object
{
public:
    // A new active root object, last in the active scene.
    static SceneObject* Create(std::string name = "New Object", TransformKind kind = TransformKind::Plain);
    // The first active object at path: "Name" anywhere, "A/B/C" a C under a
    // B under an A anywhere, "/A/B" an A that is a root. Loaded scenes are
    // searched in load order, the persistent objects last.
    static SceneObject* Find(std::string_view path);

    ~SceneObject() override;

    Transform* GetTransform() const { return m_transform; }
    // The scene of this object's root.
    Scene* GetScene() const;

    int Layer() const { return m_layer; }
    // layer must be in 0..31.
    void SetLayer(int layer);

    // "Untagged" until set.
    const std::string& Tag() const { return m_tag; }
    void SetTag(std::string tag) { m_tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return m_tag == tag; }

    // The static flag: the object does not move, so it may be batched.
    bool IsStatic() const { return m_isStatic; }
    void SetStatic(bool isStatic) { m_isStatic = isStatic; }

    bool ActiveSelf() const { return m_activeSelf; }
    bool ActiveInHierarchy() const { return m_activeInHierarchy; }
    void SetActive(bool active);

    // Destroy was called on this object or on one of its ancestors.
    bool IsMarkedInHierarchy() const;

    // Null when the object is being destroyed or the new component was
    // destroyed by its own Awake or OnEnable.
    template <class T> T* AddComponent();
    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    // This object and its descendants, parents first; inactive objects only
    // with includeInactive.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // This object and its ancestors, nearest first; inactive objects only
    // with includeInactive.
    template <class T> T* GetComponentInParent(bool includeInactive = false) const;

    // The same lookups for a class named at run time: the components that
    // are instances of type, in the orders above. GetComponents fills the
    // given list (cleared first).
    Component* AddComponent(const ComponentType& type);
    Component* GetComponent(const ComponentType& type) const;
    void GetComponents(const ComponentType& type, std::vector<Component*>& found) const;
    Component* GetComponentInChildren(const ComponentType& type, bool includeInactive = false) const;
    std::vector<Component*> GetComponentsInChildren(const ComponentType& type,
                                                    bool includeInactive = false) const;
    Component* GetComponentInParent(const ComponentType& type, bool includeInactive = false) const;
    std::vector<Component*> GetComponentsInParent(const ComponentType& type,
                                                  bool includeInactive = false) const;

protected:
    void DestroyNow() override;

private:
    friend class Engine;
    friend class Lifecycle;
    friend class Transform;
    friend class Scenes;
    friend SceneObject* Instantiate(const SceneObject* original, Transform* parent,
                                    bool instantiateInWorldSpace);

    using ComponentVisitor = std::function<bool(Component*)>;

    explicit SceneObject(std::string name);

    Component* AttachComponent(std::unique_ptr<Component> component);
    // Calls visit on every component until it returns true; says whether it
    // did.
    bool VisitOwn(const ComponentVisitor& visit) const;
    bool VisitInChildren(bool includeInactive, const ComponentVisitor& visit) const;
    bool VisitInParents(bool includeInactive, const ComponentVisitor& visit) const;

    std::vector<std::unique_ptr<Component>> m_components;
    Transform* m_transform = nullptr;
    // Meaningful while this object is a root.
    Scene* m_rootScene = nullptr;
    int m_layer = 0;
    std::string m_tag = "Untagged";
    bool m_activeSelf = true;
    bool m_activeInHierarchy = true;
    bool m_isStatic = false;
};

// A copy of the live scene object original and its descendants, named as
// original with "(Clone)", made a child of parent (null: a root of the
// active scene). Each object keeps its name, layer, tag, static flag and
// active flag; the components whose classes copy themselves
// (Component::CloneFor) are copied, the others left out. With
// instantiateInWorldSpace the copy takes original's world placement,
// otherwise original's local placement relative to parent. The tree is
// built inactive and then activated, so the copies wake with their settings.
// Null for a null or destroyed original.
SceneObject* Instantiate(const SceneObject* original, Transform* parent, bool instantiateInWorldSpace);

template <class T> T* SceneObject::AddComponent()
{
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a component type");
    static_assert(!std::is_base_of_v<Transform, T>, "A scene object has exactly one transform");
    return static_cast<T*>(AttachComponent(std::make_unique<T>()));
}

template <class T> T* SceneObject::GetComponent() const
{
    T* found = nullptr;
    VisitOwn([&found](Component* c) { return (found = dynamic_cast<T*>(c)) != nullptr; });
    return found;
}

template <class T> std::vector<T*> SceneObject::GetComponents() const
{
    std::vector<T*> found;
    VisitOwn(
        [&found](Component* c)
        {
            if (T* t = dynamic_cast<T*>(c))
            {
                found.push_back(t);
            }
            return false;
        });
    return found;
}

template <class T> T* SceneObject::GetComponentInChildren(bool includeInactive) const
{
    T* found = nullptr;
    VisitInChildren(includeInactive,
                    [&found](Component* c) { return (found = dynamic_cast<T*>(c)) != nullptr; });
    return found;
}

template <class T> std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const
{
    std::vector<T*> found;
    VisitInChildren(includeInactive,
                    [&found](Component* c)
                    {
                        if (T* t = dynamic_cast<T*>(c))
                        {
                            found.push_back(t);
                        }
                        return false;
                    });
    return found;
}

template <class T> T* SceneObject::GetComponentInParent(bool includeInactive) const
{
    T* found = nullptr;
    VisitInParents(includeInactive,
                   [&found](Component* c) { return (found = dynamic_cast<T*>(c)) != nullptr; });
    return found;
}

} // namespace Ostrel
