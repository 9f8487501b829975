// A component with an enabled flag, the lifecycle callbacks and routines.
// Subclasses override the callbacks they need; the engine calls them on the
// main thread. A callback that throws is logged as an exception and the
// frame goes on.
#pragma once

#include "platform/engine/EnableableComponent.h"
#include "platform/engine/Routine.h"

#include <cstdint>
#include <string>

namespace Ostrel
{

// Why OnDisable is called.
enum class DisableReason
{
    ComponentDisabled, // SetEnabled(false)
    ObjectDeactivated, // the scene object left the active hierarchy
    Destroyed,         // the component or its scene object is being destroyed
};

class Behaviour : public EnableableComponent
{
public:
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // Enabled and on a scene object that is active in the hierarchy.
    bool IsActiveAndEnabled() const;

    // Runs the routine's first step at once and resumes it in later phases
    // as its yields ask. Refused (logged, empty handle) while the scene
    // object is not active in the hierarchy.
    RoutineHandle StartRoutine(Routine routine);
    // Stops a routine of this behaviour; a running one stops at its next
    // yield. Handles of other behaviours' routines are ignored.
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();

    // Order of the frame callbacks among behaviours, lower first; equal
    // orders run in creation order. Read once, when the behaviour is added.
    virtual int ExecutionOrder() const { return 0; }

    // A parameterless message (MessageDelivery::SendMessage to a scene
    // object): runs the operation named method when this behaviour has one
    // and says whether it had.
    virtual bool OnMessage(const std::string& /*method*/) { return false; }

protected:
    Behaviour() { m_isBehaviour = true; }

    // When the scene object is active in the hierarchy for the first time
    // (at once when it already is), whatever the enabled flag.
    virtual void Awake() {}
    // When the behaviour becomes enabled and active in the hierarchy.
    virtual void OnEnable() {}
    // Before the first Update.
    virtual void Start() {}
    // Once per fixed step, before Update; a frame runs as many fixed steps
    // as its game time asks (none, one or several).
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable(DisableReason /*reason*/) {}
    // After a deactivation of the scene object, once every behaviour of the
    // object has had its OnDisable (only for those that are disabled now).
    virtual void OnObjectDeactivationDone() {}
    // Only for behaviours that were awake. Application::IsQuitting() tells a
    // destruction at quit.
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    // The parent of this scene object or of one of its ancestors changed.
    virtual void OnTransformParentChanged() {}
    // A child was added to or removed from this scene object.
    virtual void OnTransformChildrenChanged() {}
    // The size of this object's layout rectangle changed.
    virtual void OnRectTransformDimensionsChange() {}
    // A canvas on this object or above it was enabled, disabled or moved.
    virtual void OnCanvasHierarchyChanged() {}
    // A camera on this object is about to render, and has rendered.
    virtual void OnPreRender() {}
    virtual void OnPostRender() {}

private:
    friend class Camera;
    friend class Engine;
    friend class Lifecycle;
    friend class BehaviourList;

    bool m_enabled = true;
    bool m_awoken = false;
    // OnEnable was delivered and OnDisable not yet.
    bool m_enableNotified = false;
    bool m_started = false;
    int m_executionOrder = 0;
    std::uint64_t m_sequence = 0;
};

} // namespace Ostrel
