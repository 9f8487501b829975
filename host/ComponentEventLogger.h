// ComponentEventLogger: a developer component that logs its own life-cycle
// and hierarchy-change events as warnings, with its object's path, the
// instance id of the object's transform and, while a Lua state exists, the
// Lua traceback of the code that caused them. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"

#include <string>

class ComponentEventLogger : public Ostrel::Behaviour
{
public:
    // Logs "<path>(<transform id>): <message>" as a warning, replaced by its
    // Lua traceback while a Lua state exists.
    void Log(const std::string& message);

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable(Ostrel::DisableReason reason) override;
    void OnDestroy() override;
    void OnTransformChildrenChanged() override;
    // Names the new parent: "OnTransformParentChanged: <path>(<transform
    // id>)", or "OnTransformParentChanged: " for none.
    void OnTransformParentChanged() override;
};

KT_HOST_TYPE(ComponentEventLogger);
