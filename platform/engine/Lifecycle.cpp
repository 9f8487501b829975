// Awakening, enabling, activation, destruction and message delivery of
// behaviours. Every walk collects its targets first and checks each one
// again just before its callback, since callbacks may change anything.
// The lists are borrowed scratch lists, so the walks allocate nothing once
// warm.
#include "platform/engine/Lifecycle.h"

#include "platform/engine/Behaviour.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ScratchList.h"
#include "platform/engine/Transform.h"

#include <algorithm>
#include <utility>

namespace Ostrel
{

// Turns changes of state into callbacks on behaviours. Sync compares what a behaviour should be
// with what it was last told, kept in m_awoken and m_enableNotified, and delivers the difference;
// attaching and activation both end there. Destruction marks its targets first, then runs
// OnDisable and OnDestroy, and only then takes them out of the engine's lists. Messages go through
// ReceivesMessages just before each call. User code runs through Invoke, so a callback that throws
// is logged and the walk goes on with the next one.
void Lifecycle::AttachBehaviour(Behaviour* behaviour)
{
    Engine& engine = Engine::Instance();
    behaviour->m_executionOrder = behaviour->ExecutionOrder();
    behaviour->m_sequence = engine.m_nextBehaviourSequence++;
    engine.m_behaviours.Add(behaviour);
    // Comes last because it may run Awake and OnEnable at once, which need the order, the sequence
    // number and the registration in place and may even destroy the behaviour.
    Sync(behaviour);
}

void Lifecycle::Sync(Behaviour* b)
{
    if (b->IsDestroyed() || b->IsBeingDestroyed())
    {
        return;
    }
    const SceneObject* obj = b->GetSceneObject();
    if (!obj->ActiveInHierarchy())
    {
        // Only an inactive object stops the routines; a behaviour that is merely disabled keeps
        // them. Awake is not called here either, so it waits until the object first becomes
        // active.
        Engine::Instance().m_routines.StopAll(b);
    }
    else if (!b->m_awoken)
    {
        const Handle<Behaviour> self(b);
        // Set before the call, so that a nested Sync started from inside Awake does not call Awake
        // a second time. The handle tells afterwards whether Awake destroyed the behaviour.
        b->m_awoken = true;
        Invoke([b] { b->Awake(); });
        if (!self || b->IsBeingDestroyed())
        {
            return;
        }
    }
    // Read again: Awake may have changed either.
    const bool wanted = b->m_enabled && obj->ActiveInHierarchy();
    // Acts only on a difference, so calling Sync again without a change does nothing. A behaviour
    // that Awake has disabled is neither wanted nor notified and gets neither callback.
    if (wanted && !b->m_enableNotified)
    {
        // Changed before the callback, so that if OnEnable leads back into Sync, the nested call
        // sees the behaviour as enabled and can deliver a matching OnDisable.
        b->m_enableNotified = true;
        Invoke([b] { b->OnEnable(); });
    }
    else if (!wanted && b->m_enableNotified)
    {
        b->m_enableNotified = false;
        // An inactive object takes precedence: if the behaviour is disabled as well, the reason is
        // still ObjectDeactivated.
        const DisableReason reason =
            obj->ActiveInHierarchy() ? DisableReason::ComponentDisabled : DisableReason::ObjectDeactivated;
        Invoke([b, reason] { b->OnDisable(reason); });
    }
}

// Works in two passes: the new state is written to the whole changed part of the hierarchy, and
// only then do callbacks run. Each callback therefore starts from flags that already agree with
// each other, whichever object it looks at.
void Lifecycle::RefreshActive(SceneObject* root)
{
    const Transform* parent = root->GetTransform()->Parent();
    const bool parentActive = parent == nullptr || parent->GetSceneObject()->ActiveInHierarchy();

    // An object whose state does not change leaves its subtree unchanged.
    const bool rootActive = root->m_activeSelf && parentActive;
    if (rootActive == root->m_activeInHierarchy)
    {
        return;
    }
    root->m_activeInHierarchy = rootActive;
    const std::vector<Transform*>& rootChildren = root->GetTransform()->m_children;
    // With no children there is nothing to collect, so the object is synced directly.
    if (rootChildren.empty())
    {
        SyncBehavioursOf(root);
        return;
    }

    // Root is handled before any callback runs; the changed objects below
    // it are held by handle.
    ScratchList<Handle<SceneObject>> changed;
    {
        ScratchList<std::pair<SceneObject*, bool>> stack;
        // Pushed in reverse so that the first child is popped first. For children A and B, A and
        // its changed descendants are listed before B.
        for (auto it = rootChildren.rbegin(); it != rootChildren.rend(); ++it)
        {
            stack->emplace_back((*it)->GetSceneObject(), rootActive);
        }
        while (!stack->empty())
        {
            const auto [obj, aboveActive] = stack->back();
            stack->pop_back();
            const bool active = obj->m_activeSelf && aboveActive;
            // Activating a parent does not reach below a child whose own m_activeSelf is false:
            // the child stays inactive, and so does what hangs under it.
            if (active == obj->m_activeInHierarchy)
            {
                continue;
            }
            obj->m_activeInHierarchy = active;
            changed->emplace_back(obj);
            const std::vector<Transform*>& children = obj->GetTransform()->m_children;
            for (auto it = children.rbegin(); it != children.rend(); ++it)
            {
                stack->emplace_back((*it)->GetSceneObject(), active);
            }
        }
    }

    SyncBehavioursOf(root);
    for (const Handle<SceneObject>& h : *changed)
    {
        if (const SceneObject* obj = h.Get())
        {
            SyncBehavioursOf(obj);
        }
    }
}

// Runs in fixed stages over the whole subtree: mark, stop routines, OnDisable, OnDestroy, detach,
// then remove and bury. The raw pointers collected here stay usable through the callbacks, because
// a nested destroy call on a marked object or component returns at once.
void Lifecycle::DestroySceneObjectNow(SceneObject* root)
{
    if (root->IsDestroyed() || root->IsBeingDestroyed())
    {
        return;
    }
    Engine& engine = Engine::Instance();

    // Marked first: an object being destroyed takes no new components,
    // children or parent, so the sets below stay as collected.
    ScratchList<SceneObject*> subtree;
    CollectSubtree(root, *subtree);
    ScratchList<Behaviour*> behaviours;
    for (SceneObject* obj : *subtree)
    {
        obj->MarkBeingDestroyed();
        for (const std::unique_ptr<Component>& c : obj->m_components)
        {
            if (c->IsBeingDestroyed())
            {
                continue; // its own destruction is under way
            }
            c->MarkBeingDestroyed();
            if (auto* b = AsBehaviour(c.get()))
            {
                behaviours->push_back(b);
            }
        }
    }

    for (Behaviour* b : *behaviours)
    {
        // Routines end before the first callback, for the whole subtree.
        engine.m_routines.StopAll(b);
    }
    // Separate loops let every OnDisable finish before the first OnDestroy: behaviours A and B get
    // A.OnDisable, B.OnDisable, A.OnDestroy, B.OnDestroy. One that never awoke gets no OnDestroy.
    for (Behaviour* b : *behaviours)
    {
        if (b->m_enableNotified)
        {
            b->m_enableNotified = false;
            Invoke([b] { b->OnDisable(DisableReason::Destroyed); });
        }
    }
    for (Behaviour* b : *behaviours)
    {
        if (b->m_awoken)
        {
            Invoke([b] { b->OnDestroy(); });
        }
    }

    Transform* transform = root->GetTransform();
    const Handle<SceneObject> parent(transform->m_parent != nullptr ? transform->m_parent->GetSceneObject()
                                                                    : nullptr);
    transform->Detach();
    transform->m_parent = nullptr;

    // The list has parents before children, so walking it backwards takes each child out before
    // its parent.
    for (auto it = subtree->rbegin(); it != subtree->rend(); ++it)
    {
        SceneObject* obj = *it;
        for (const std::unique_ptr<Component>& c : obj->m_components)
        {
            if (auto* b = AsBehaviour(c.get()))
            {
                engine.m_behaviours.Remove(b);
            }
            c->MarkDead();
        }
        obj->MarkDead();
        engine.Bury(engine.Release(obj));
    }

    // Told last, when the subtree is already dead. A parent that is itself being destroyed gets no
    // message.
    if (SceneObject* p = parent.Get(); p != nullptr && !p->IsBeingDestroyed())
    {
        SendChildrenChanged(p);
    }
}

void Lifecycle::DestroyComponentNow(Component* component)
{
    if (component->IsDestroyed() || component->IsBeingDestroyed())
    {
        return;
    }
    Engine& engine = Engine::Instance();
    // Marked before the callbacks, so that destroying the component again from its own OnDisable
    // or OnDestroy returns at the check above.
    component->MarkBeingDestroyed();
    if (auto* b = AsBehaviour(component))
    {
        engine.m_routines.StopAll(b);
        if (b->m_enableNotified)
        {
            b->m_enableNotified = false;
            Invoke([b] { b->OnDisable(DisableReason::Destroyed); });
        }
        if (b->m_awoken)
        {
            Invoke([b] { b->OnDestroy(); });
        }
        engine.m_behaviours.Remove(b);
    }
    component->MarkDead();

    // The scene object may have been destroyed by the callbacks meanwhile;
    // its memory is still there, and the component leaves it either way.
    std::vector<std::unique_ptr<Component>>& components = component->m_sceneObject->m_components;
    // Searched for only now, since the callbacks may have changed the list and an earlier position
    // could be stale.
    const auto it =
        std::find_if(components.begin(), components.end(),
                     [component](const std::unique_ptr<Component>& c) { return c.get() == component; });
    if (it != components.end())
    {
        // Ownership moves to Bury first; erase then removes an empty pointer and does not delete
        // the component.
        engine.Bury(std::move(*it));
        components.erase(it);
    }
}

bool Lifecycle::ReceivesMessages(const Behaviour* b)
{
    return b->m_awoken && !b->IsBeingDestroyed() && b->GetSceneObject()->ActiveInHierarchy();
}

void Lifecycle::SendRectDimensionsChanged(SceneObject* obj)
{
    if (!obj->ActiveInHierarchy())
    {
        return;
    }
    ScratchList<Handle<Behaviour>> targets;
    AddBehavioursOf(obj, *targets);
    for (const Handle<Behaviour>& h : *targets)
    {
        // Asked at each turn and not while collecting, so a callback that deactivates the object
        // also silences the behaviours after it.
        if (Behaviour* b = h.Get(); b != nullptr && ReceivesMessages(b))
        {
            Invoke([b] { b->OnRectTransformDimensionsChange(); });
        }
    }
}

void Lifecycle::SendToSubtree(SceneObject* root, void (Behaviour::*callback)())
{
    if (!root->ActiveInHierarchy())
    {
        return;
    }
    ScratchList<Handle<Behaviour>> targets;
    {
        // This block closes before the callbacks, so the object list is not held while user code
        // runs.
        ScratchList<SceneObject*> subtree;
        CollectSubtree(root, *subtree);
        // Inactive objects below root are listed too and are passed over at their turn. One that
        // an earlier callback activates, and so awakens, can still get the message.
        for (const SceneObject* obj : *subtree)
        {
            AddBehavioursOf(obj, *targets);
        }
    }
    for (const Handle<Behaviour>& h : *targets)
    {
        if (Behaviour* b = h.Get(); b != nullptr && ReceivesMessages(b))
        {
            Invoke([b, callback] { (b->*callback)(); });
        }
    }
}

void Lifecycle::SendCanvasHierarchyChanged(SceneObject* root)
{
    SendToSubtree(root, &Behaviour::OnCanvasHierarchyChanged);
}

void Lifecycle::SendParentChanged(SceneObject* root)
{
    SendToSubtree(root, &Behaviour::OnTransformParentChanged);
}

void Lifecycle::SendChildrenChanged(SceneObject* parent)
{
    if (!parent->ActiveInHierarchy())
    {
        return;
    }
    ScratchList<Handle<Behaviour>> rest;
    // The filter applies to the first receiver only. The rest are unfiltered handles and are
    // checked in the loop below, after the callbacks before them have run.
    Behaviour* first = SplitBehavioursOf(parent, &ReceivesMessages, *rest);
    if (first == nullptr)
    {
        return;
    }
    Invoke([first] { first->OnTransformChildrenChanged(); });
    for (const Handle<Behaviour>& h : *rest)
    {
        if (Behaviour* b = h.Get(); b != nullptr && ReceivesMessages(b))
        {
            Invoke([b] { b->OnTransformChildrenChanged(); });
        }
    }
}

void Lifecycle::SendPause(bool paused)
{
    for (const Handle<Behaviour>& h : Engine::Instance().m_behaviours.Snapshot())
    {
        if (Behaviour* b = h.Get(); b != nullptr && ReceivesMessages(b))
        {
            Invoke([b, paused] { b->OnApplicationPause(paused); });
        }
    }
}

void Lifecycle::SendQuit()
{
    for (const Handle<Behaviour>& h : Engine::Instance().m_behaviours.Snapshot())
    {
        if (Behaviour* b = h.Get(); b != nullptr && ReceivesMessages(b))
        {
            Invoke([b] { b->OnApplicationQuit(); });
        }
    }
}

bool Lifecycle::IsMarkedInHierarchy(const Behaviour* b)
{
    return b->IsMarkedForDestroy() || b->GetSceneObject()->IsMarkedInHierarchy();
}

void Lifecycle::AddBehavioursOf(const SceneObject* obj, std::vector<Handle<Behaviour>>& found)
{
    for (const std::unique_ptr<Component>& c : obj->m_components)
    {
        if (Behaviour* b = AsBehaviour(c.get()))
        {
            found.emplace_back(b);
        }
    }
}

void Lifecycle::SyncBehavioursOf(const SceneObject* obj)
{
    ScratchList<Handle<Behaviour>> rest;
    Behaviour* first = SplitBehavioursOf(
        obj, [](const Behaviour*) { return true; }, *rest);
    if (first == nullptr)
    {
        return;
    }
    // The second pass below comes back to this behaviour after callbacks have run, when the raw
    // pointer may no longer be valid.
    const Handle<Behaviour> firstHandle(first);
    Sync(first);
    for (const Handle<Behaviour>& h : *rest)
    {
        if (Behaviour* b = h.Get())
        {
            Sync(b);
        }
    }
    // Read again after the callbacks: if one of them reactivated the object, the closing
    // notification is dropped.
    if (obj->ActiveInHierarchy())
    {
        return;
    }
    // Every behaviour of the object has had its OnDisable.
    auto finish = [](Behaviour* b)
    {
        // A behaviour that was already disabled is notified as well, although it got no OnDisable
        // in this pass.
        if (!b->IsDestroyed() && !b->IsBeingDestroyed() && !b->m_enableNotified)
        {
            Invoke([b] { b->OnObjectDeactivationDone(); });
        }
    };
    if (Behaviour* b = firstHandle.Get())
    {
        finish(b);
    }
    for (const Handle<Behaviour>& h : *rest)
    {
        if (Behaviour* b = h.Get())
        {
            finish(b);
        }
    }
}

// Behaviours refused before the first accepted one are dropped, while those after it are appended
// without asking accept. With behaviours A, B, C and A refused, B is returned and rest gets C. A
// null result means that nothing was appended.
Behaviour* Lifecycle::SplitBehavioursOf(const SceneObject* obj, bool (*accept)(const Behaviour*),
                                        std::vector<Handle<Behaviour>>& rest)
{
    const std::vector<std::unique_ptr<Component>>& components = obj->m_components;
    std::size_t next = 0;
    Behaviour* first = nullptr;
    while (first == nullptr && next < components.size())
    {
        Behaviour* b = AsBehaviour(components[next++].get());
        if (b != nullptr && accept(b))
        {
            first = b;
        }
    }
    if (first != nullptr)
    {
        for (; next < components.size(); ++next)
        {
            if (Behaviour* b = AsBehaviour(components[next].get()))
            {
                rest.emplace_back(b);
            }
        }
    }
    return first;
}

void Lifecycle::LogCallbackException(const std::exception_ptr& ex)
{
    try
    {
        // An exception_ptr does not show what it holds, so it is thrown again for the catch
        // clauses to sort by type.
        std::rethrow_exception(ex);
    }
    catch (const std::exception& e)
    {
        EngineLog::LogException(e.what());
    }
    catch (...)
    {
        EngineLog::LogException("Unknown exception thrown by a component callback or routine");
    }
}

void Lifecycle::CollectSubtree(SceneObject* root, std::vector<SceneObject*>& out)
{
    ScratchList<Transform*> stack;
    stack->push_back(root->GetTransform());
    while (!stack->empty())
    {
        Transform* t = stack->back();
        stack->pop_back();
        out.push_back(t->GetSceneObject());
        // Children go on the stack in reverse so that they come off in order. A root R with
        // children A and B, where A has a child C, yields R, A, C, B.
        stack->insert(stack->end(), t->m_children.rbegin(), t->m_children.rend());
    }
}

} // namespace Ostrel
