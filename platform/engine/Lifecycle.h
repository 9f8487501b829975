// The lifecycle rules of behaviours and scene objects, shared by the frame
// driver and the object classes: awakening and enabling, activation of a
// hierarchy, destruction, and the message callbacks.
#pragma once

#include "platform/engine/Behaviour.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Handle.h"

#include <exception>
#include <vector>

namespace Ostrel
{

class Behaviour;
class Component;
class SceneObject;

class Lifecycle
{
public:
    // Sets up a behaviour that was just attached to its scene object.
    static void AttachBehaviour(Behaviour* behaviour);
    // Delivers Awake, OnEnable or OnDisable as the behaviour's current
    // state asks; stops its routines when its object is inactive.
    static void Sync(Behaviour* behaviour);
    // Recomputes the active-in-hierarchy state below root (after SetActive
    // or a parent change) and delivers the resulting callbacks.
    static void RefreshActive(SceneObject* root);

    static void DestroySceneObjectNow(SceneObject* root);
    static void DestroyComponentNow(Component* component);

    static void SendParentChanged(SceneObject* root);
    static void SendChildrenChanged(SceneObject* parent);
    // To the behaviours of obj only.
    static void SendRectDimensionsChanged(SceneObject* obj);
    // To the behaviours of root and everything below it.
    static void SendCanvasHierarchyChanged(SceneObject* root);
    static void SendPause(bool paused);
    static void SendQuit();

    // Gets Start, Update and LateUpdate. Inline: the frame asks it of every
    // behaviour in every phase.
    static bool IsFrameCallable(const Behaviour* behaviour)
    {
        return behaviour->m_enableNotified && !behaviour->IsBeingDestroyed() && !IsMarked(behaviour);
    }
    // May have its routines resumed (also while disabled).
    static bool CanRunRoutines(const Behaviour* behaviour)
    {
        return !behaviour->IsDestroyed() && !behaviour->IsBeingDestroyed() && !IsMarked(behaviour);
    }

    // Runs one callback of user code; what it throws is logged.
    template <class F> static void Invoke(F&& callback)
    {
        Engine::CallbackScope scope;
        try
        {
            callback();
        }
        catch (...)
        {
            LogCallbackException(std::current_exception());
        }
    }

    // The behaviour that component is, or null.
    static Behaviour* AsBehaviour(Component* component)
    {
        return component->m_isBehaviour ? static_cast<Behaviour*>(component) : nullptr;
    }

    // Logs what a callback or routine threw as an engine exception message.
    static void LogCallbackException(const std::exception_ptr& ex);

    // Appends the scene objects from root down, parents before children.
    static void CollectSubtree(SceneObject* root, std::vector<SceneObject*>& out);

private:
    // Appends the behaviours of obj, in component order, as handles that
    // survive the callbacks about to be made.
    static void AddBehavioursOf(const SceneObject* obj, std::vector<Handle<Behaviour>>& found);
    // Syncs each behaviour of obj, the list taken first.
    static void SyncBehavioursOf(const SceneObject* obj);
    // The first behaviour of obj that accept takes, or null; with it, the
    // behaviours after it appended to rest. Nothing runs between this and
    // the first one's callback, so it needs no handle.
    static Behaviour* SplitBehavioursOf(const SceneObject* obj, bool (*accept)(const Behaviour*),
                                        std::vector<Handle<Behaviour>>& rest);
    // Message callbacks (pause, quit, hierarchy changes) go to awake
    // behaviours on active objects, enabled or not.
    static bool ReceivesMessages(const Behaviour* behaviour);
    // Calls callback on the message receivers of root's subtree, all listed
    // before the first call; nothing when root is inactive (its subtree has
    // none to call).
    static void SendToSubtree(SceneObject* root, void (Behaviour::*callback)());
    // Destroy was called on it, its object or an ancestor. Only a marked
    // object makes the walk up the hierarchy needed.
    static bool IsMarked(const Behaviour* behaviour)
    {
        return Engine::Instance().AnyMarkedForDestroy() && IsMarkedInHierarchy(behaviour);
    }
    static bool IsMarkedInHierarchy(const Behaviour* behaviour);
};

} // namespace Ostrel
