// Creation, activation, layers, component attachment and lookup, and the
// path search of scene objects.
#include "platform/engine/SceneObject.h"

#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Lifecycle.h"
#include "platform/engine/ObjectPath.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ScratchList.h"
#include "platform/engine/Transform.h"

#include <stdexcept>

namespace Ostrel
{

namespace
{

// True when obj is named parts.back(), its ancestors carry the earlier parts
// in order, and, when rooted, the topmost of them is a root.
bool MatchesPath(const SceneObject* obj, const std::vector<std::string_view>& parts, bool rooted)
{
    // The walk goes from the object upwards, so the parts are compared last to first. For "A/B/C"
    // the object must be named C, its parent B and its grandparent A.
    const Transform* t = obj->GetTransform();
    for (std::size_t i = parts.size(); i-- > 0;)
    {
        // The transform is null when the object has fewer ancestors than the path has parts.
        if (t == nullptr || t->Name() != parts[i])
        {
            return false;
        }
        t = t->Parent();
    }
    // By now the walk stands one above the object that matched the first part. Null there means
    // that object is a root, which is what a rooted path asks for.
    return !rooted || t == nullptr;
}

// Visitors of the lookups by component type: the first instance, or all.
std::function<bool(Component*)> FirstOf(const ComponentType& type, Component*& found)
{
    // The assignment happens only for an instance of type, so found stays null when nothing
    // matches. Returning true ends the visit at the first hit. The lambda holds references to both
    // arguments, so it must not outlive the caller's variables.
    return [&type, &found](Component* c) { return type.IsInstance(*c) && (found = c) != nullptr; };
}

std::function<bool(Component*)> AllOf(const ComponentType& type, std::vector<Component*>& found)
{
    return [&type, &found](Component* c)
    {
        if (type.IsInstance(*c))
        {
            found.push_back(c);
        }
        // False keeps the visit going, so that later matches are collected too.
        return false;
    };
}

} // namespace

SceneObject::SceneObject(std::string name) : Object(std::move(name)) {}

SceneObject::~SceneObject() = default;

SceneObject* SceneObject::Create(std::string name, TransformKind kind)
{
    Engine& engine = Engine::Instance();
    std::unique_ptr<SceneObject> obj(new SceneObject(std::move(name)));
    std::unique_ptr<Transform> transform(kind == TransformKind::RectLayout ? new RectLayoutTransform()
                                                                           : new Transform());
    // The raw pointers are linked while the transform still has its own unique_ptr. It then moves
    // into the component list, which owns it from there on, and m_transform merely points into
    // that list. The transform is therefore the first component of an object made here.
    transform->m_sceneObject = obj.get();
    obj->m_transform = transform.get();
    obj->m_components.push_back(std::move(transform));
    obj->m_rootScene = engine.m_activeScene;
    // Roots are kept in sibling order, so adding at the end makes the new object the last one.
    engine.m_activeScene->m_roots.push_back(obj->m_transform);
    return engine.Adopt(std::move(obj));
}

SceneObject* SceneObject::Find(std::string_view path)
{
    if (path.empty())
    {
        return nullptr;
    }
    const bool rooted = path.front() == '/';
    // The leading slash survives only as the rooted flag: "/A/B" is split as "A/B". The parts are
    // views into path, so the text behind path must stay alive for the whole search.
    const std::vector<std::string_view> parts = SplitObjectPath(rooted ? path.substr(1) : path);

    Engine& engine = Engine::Instance();
    // This is a copy of the list, so the persistent scene can be put last without joining the
    // engine's loaded scenes.
    std::vector<Scene*> scenes = engine.m_loadedScenes;
    scenes.push_back(engine.m_persistentScene.get());
    for (Scene* scene : scenes)
    {
        for (Transform* root : scene->m_roots)
        {
            // Below an inactive object everything is inactive, so active
            // subtrees are all that need walking.
            std::vector<Transform*> stack{root};
            while (!stack.empty())
            {
                Transform* t = stack.back();
                stack.pop_back();
                SceneObject* obj = t->GetSceneObject();
                if (!obj->ActiveInHierarchy())
                {
                    continue;
                }
                if (MatchesPath(obj, parts, rooted))
                {
                    return obj;
                }
                // A rooted path of one part, such as "/A", can match only a root, so its children
                // are not worth walking.
                if (!rooted || parts.size() > 1)
                {
                    // Children are pushed in reverse so that the first one is popped first. With
                    // children X and Y, all of X's subtree is searched before Y, which decides
                    // which of several matches is returned.
                    stack.insert(stack.end(), t->m_children.rbegin(), t->m_children.rend());
                }
            }
        }
    }
    return nullptr;
}

Scene* SceneObject::GetScene() const
{
    // Only the root's m_rootScene is read. The one stored in a child is ignored, as it need not
    // follow the child's tree to another scene.
    return m_transform->Root()->GetSceneObject()->m_rootScene;
}

void SceneObject::SetLayer(int layer)
{
    if (layer < 0 || layer > 31)
    {
        throw std::out_of_range("A layer must be in the range 0 to 31");
    }
    m_layer = layer;
}

void SceneObject::SetActive(bool active)
{
    // Setting the same value again triggers no refresh, and an object being destroyed keeps the
    // flag it has.
    if (m_activeSelf == active || IsBeingDestroyed())
    {
        return;
    }
    // The flag is stored first because the refresh is given the object alone, not the new value.
    m_activeSelf = active;
    Lifecycle::RefreshActive(this);
}

bool SceneObject::IsMarkedInHierarchy() const
{
    // The walk starts at this object and reads each mark on the way up, so a marked grandparent
    // counts even when this object itself is unmarked.
    for (const Transform* t = m_transform; t != nullptr; t = t->Parent())
    {
        if (t->GetSceneObject()->IsMarkedForDestroy())
        {
            return true;
        }
    }
    return false;
}

void SceneObject::DestroyNow()
{
    Lifecycle::DestroySceneObjectNow(this);
}

Component* SceneObject::AttachComponent(std::unique_ptr<Component> component)
{
    // On refusal the component dies with the unique_ptr parameter, and the caller gets null.
    if (IsDestroyed() || IsBeingDestroyed())
    {
        return nullptr;
    }
    Component* raw = component.get();
    // The back pointer and the list entry are set before the behaviour is attached, since its
    // callbacks may already ask for its scene object or look up components.
    raw->m_sceneObject = this;
    m_components.push_back(std::move(component));
    if (auto* behaviour = Lifecycle::AsBehaviour(raw))
    {
        Lifecycle::AttachBehaviour(behaviour);
    }
    // This reads the component after its callbacks have run, so destroying a component there must
    // not free its memory at once.
    return raw->IsDestroyed() ? nullptr : raw;
}

bool SceneObject::VisitOwn(const ComponentVisitor& visit) const
{
    // By index: a visitor may add components.
    for (std::size_t i = 0; i < m_components.size(); ++i)
    {
        // The size is read again on each pass, so a component added by the visitor is visited as
        // well.
        if (visit(m_components[i].get()))
        {
            return true;
        }
    }
    return false;
}

bool SceneObject::VisitInChildren(bool includeInactive, const ComponentVisitor& visit) const
{
    ScratchList<const Transform*> stack;
    stack->push_back(m_transform);
    while (!stack->empty())
    {
        const Transform* t = stack->back();
        stack->pop_back();
        const SceneObject* obj = t->GetSceneObject();
        // Skipping an inactive object drops its whole subtree. If the starting object is inactive,
        // nothing is visited at all.
        if (!includeInactive && !obj->ActiveInHierarchy())
        {
            continue;
        }
        if (obj->VisitOwn(visit))
        {
            return true;
        }
        // The children are read after the object's own components were visited, and pushed in
        // reverse so that they come off the stack in sibling order.
        stack->insert(stack->end(), t->m_children.rbegin(), t->m_children.rend());
    }
    return false;
}

bool SceneObject::VisitInParents(bool includeInactive, const ComponentVisitor& visit) const
{
    for (const Transform* t = m_transform; t != nullptr; t = t->Parent())
    {
        const SceneObject* obj = t->GetSceneObject();
        // Unlike the walk down, an inactive object does not end this one: its own components are
        // passed over, but an active parent above it is still visited.
        if ((includeInactive || obj->ActiveInHierarchy()) && obj->VisitOwn(visit))
        {
            return true;
        }
    }
    return false;
}

Component* SceneObject::AddComponent(const ComponentType& type)
{
    // A type that cannot be created gives null, just as a refused attachment does, so callers
    // cannot tell the two apart.
    if (!type.CanCreate())
    {
        return nullptr;
    }
    return AttachComponent(type.Create());
}

Component* SceneObject::GetComponent(const ComponentType& type) const
{
    Component* found = nullptr;
    VisitOwn(FirstOf(type, found));
    return found;
}

void SceneObject::GetComponents(const ComponentType& type, std::vector<Component*>& found) const
{
    // Clearing comes first, so the list ends up empty when nothing matches and a reused list keeps
    // no old results.
    found.clear();
    VisitOwn(AllOf(type, found));
}

Component* SceneObject::GetComponentInChildren(const ComponentType& type, bool includeInactive) const
{
    Component* found = nullptr;
    VisitInChildren(includeInactive, FirstOf(type, found));
    return found;
}

std::vector<Component*> SceneObject::GetComponentsInChildren(const ComponentType& type,
                                                             bool includeInactive) const
{
    std::vector<Component*> found;
    VisitInChildren(includeInactive, AllOf(type, found));
    return found;
}

Component* SceneObject::GetComponentInParent(const ComponentType& type, bool includeInactive) const
{
    Component* found = nullptr;
    VisitInParents(includeInactive, FirstOf(type, found));
    return found;
}

std::vector<Component*> SceneObject::GetComponentsInParent(const ComponentType& type,
                                                           bool includeInactive) const
{
    std::vector<Component*> found;
    // Matches are listed from this object upwards, and in component order within each object.
    VisitInParents(includeInactive, AllOf(type, found));
    return found;
}

} // namespace Ostrel
