// The base of every component that has an enabled flag and lifecycle
// callbacks (Behaviour is the only one). It adds nothing of its own: scripts
// see it as the class between the component base and the scripted
// component base.
#pragma once

#include "platform/engine/Component.h"

namespace Ostrel
{

class EnableableComponent : public Component
{
protected:
    EnableableComponent() = default;
};

} // namespace Ostrel
