// UIBehaviour: the base of every component of the UI package.
#pragma once

#include "platform/engine/Behaviour.h"

namespace Ostrel::Events
{

class UIBehaviour : public Behaviour
{
public:
    // Enabled on an object active in the hierarchy.
    virtual bool IsActive() const { return IsActiveAndEnabled(); }

protected:
    UIBehaviour() = default;
};

} // namespace Ostrel::Events
