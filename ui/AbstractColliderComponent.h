// AbstractColliderComponent: the base of the components that take clicks on
// 3D colliders (the world objects' component, ColliderClickComponent).
// Scripts call the click operations, usually from their collider-click
// handler, on the clicked object's component.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"
#include "ui/InputType.h"

class AbstractColliderComponent : public Ostrel::Behaviour
{
public:
    virtual void OnClick() = 0;
    virtual void OnClickEx(InputType clickType) = 0;

protected:
    AbstractColliderComponent() = default;
};

KT_HOST_TYPE(AbstractColliderComponent);
