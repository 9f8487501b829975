// Instantiate of a live scene object: the copy of its tree.
#include "platform/engine/Behaviour.h"
#include "platform/engine/Lifecycle.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"

#include <utility>
#include <vector>

namespace Ostrel
{

namespace
{

// A layout rectangle's own settings, which its local placement does not hold.
void CopyRectSettings(const Transform& from, Transform& to)
{
    const auto* source = dynamic_cast<const RectLayoutTransform*>(&from);
    auto* target = dynamic_cast<RectLayoutTransform*>(&to);
    // Nothing is copied unless both sides are layout rectangles. Instantiate gives each copy the
    // kind of its source, so there the two agree.
    if (source == nullptr || target == nullptr)
        return;
    target->SetAnchorMin(source->AnchorMin());
    target->SetAnchorMax(source->AnchorMax());
    target->SetAnchoredPosition(source->AnchoredPosition());
    target->SetSizeDelta(source->SizeDelta());
    target->SetPivot(source->Pivot());
}

} // namespace

// Works in passes: the objects with their placement, then the components, then the root's parent
// and placement, and activation last. The order matters, because components may refer to any
// copied transform through the map and should wake only in a finished tree.
SceneObject* Instantiate(const SceneObject* original, Transform* parent, bool instantiateInWorldSpace)
{
    if (original == nullptr || original->IsDestroyed())
        return nullptr;
    const Transform* source = original->GetTransform();
    const TransformKind kind = dynamic_cast<const RectLayoutTransform*>(source) != nullptr
                                   ? TransformKind::RectLayout
                                   : TransformKind::Plain;
    SceneObject* root = SceneObject::Create(original->Name() + "(Clone)", kind);
    // With the root inactive, everything put below it is inactive in the hierarchy too, so no copy
    // wakes while the tree is being built.
    root->SetActive(false);

    // Objects first, parents before children, so component settings can
    // name any copy.
    CloneMap map;
    // This list is both the work queue and the record for the component pass. An original A with
    // children B and C, and D under B, gives the order A, B, C, D.
    std::vector<std::pair<const SceneObject*, SceneObject*>> made{{original, root}};
    map.Add(source, root->GetTransform());
    CopyRectSettings(*source, *root->GetTransform());
    for (std::size_t i = 0; i < made.size(); ++i)
    {
        // The pair is taken by value because emplace_back below may move the list's storage, which
        // would leave a reference dangling.
        const auto [from, to] = made[i];
        to->SetLayer(from->Layer());
        to->SetTag(from->Tag());
        to->SetStatic(from->IsStatic());
        const Transform* t = from->GetTransform();
        for (int c = 0; c < t->ChildCount(); ++c)
        {
            Transform* child = t->GetChild(c);
            const SceneObject* childObject = child->GetSceneObject();
            const TransformKind childKind = dynamic_cast<const RectLayoutTransform*>(child) != nullptr
                                                ? TransformKind::RectLayout
                                                : TransformKind::Plain;
            SceneObject* copy = SceneObject::Create(childObject->Name(), childKind);
            // Create made the copy a root of the active scene; this moves it under its copied
            // parent before the local placement is written.
            copy->GetTransform()->SetParent(to->GetTransform(), false);
            copy->GetTransform()->SetLocalPosition(child->LocalPosition());
            copy->GetTransform()->SetLocalRotation(child->LocalRotation());
            copy->GetTransform()->SetLocalScale(child->LocalScale());
            CopyRectSettings(*child, *copy->GetTransform());
            // Only the child's own flag is copied. It stays inactive in the hierarchy until the
            // root is activated.
            copy->SetActive(childObject->ActiveSelf());
            map.Add(child, copy->GetTransform());
            made.emplace_back(childObject, copy);
        }
    }
    for (const auto& [from, to] : made)
    {
        for (const std::unique_ptr<Component>& component : from->m_components)
        {
            if (component->IsDestroyed() || component->IsMarkedForDestroy())
                continue;
            std::unique_ptr<Component> copy = component->CloneFor(map);
            if (copy == nullptr)
                continue;
            Component* attached = to->AttachComponent(std::move(copy));
            Behaviour* behaviour = attached != nullptr ? Lifecycle::AsBehaviour(attached) : nullptr;
            // Enabled is set while the tree is still inactive, so a disabled behaviour is already
            // disabled when the root wakes. The cast relies on CloneFor returning a behaviour only
            // for a behaviour.
            if (behaviour != nullptr)
                behaviour->SetEnabled(static_cast<const Behaviour&>(*component).Enabled());
        }
    }

    Transform* rootTransform = root->GetTransform();
    // Parenting waits until the original has been walked, so a parent inside the original's own
    // tree does not cause the copy to be copied again.
    if (parent != nullptr)
        rootTransform->SetParent(parent, false);
    if (instantiateInWorldSpace)
    {
        // World values are set after parenting, since changing the parent with local placement
        // kept would shift them. The scale is the local one in both branches.
        rootTransform->SetPosition(source->Position());
        rootTransform->SetRotation(source->Rotation());
        rootTransform->SetLocalScale(source->LocalScale());
    }
    else
    {
        rootTransform->SetLocalPosition(source->LocalPosition());
        rootTransform->SetLocalRotation(source->LocalRotation());
        rootTransform->SetLocalScale(source->LocalScale());
    }
    // The copies wake here, if at all: for an inactive original the flag is already false and
    // SetActive returns at once.
    root->SetActive(original->ActiveSelf());
    return root;
}

} // namespace Ostrel
