// KTReturnComponent: forwards a back button to a target object, found once:
// itself, a child by name, or an object inside a named panel under the UI
// root. InvokeClick sends the target the parameterless message "Press"
// (every behaviour with that operation runs it; none is required).
// nPriority is kept for the scripts. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"

#include <string>

class KTReturnComponent : public Ostrel::Behaviour
{
public:
    enum class TargetType
    {
        Self = 1,
        Child = 2,
        Other = 3,
    };

    TargetType nType = TargetType::Self;
    Ostrel::Handle<Ostrel::SceneObject> TargetObj;
    std::string TargetPanelName;
    std::string TargetObjName;
    int nPriority = 0;

    // Only while TargetObj is not set.
    void FindTargetObj();
    void InvokeClick();

    // "." is obj, ".." its parent (none at the top); any other name the
    // first object of that name depth-first below obj, in child order.
    static Ostrel::SceneObject* Search(Ostrel::SceneObject* obj, const std::string& name);

protected:
    void Start() override { FindTargetObj(); }
};

KT_HOST_TYPE(KTReturnComponent);
