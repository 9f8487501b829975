// OwnedObject: an engine object that belongs to the code that made it rather
// than to the engine: an event that is a member of its component, the event
// data that an input module hands to its listeners. It has an instance id and
// weak handles like every engine object, and its handles read as null once
// its owner lets it go; it cannot be destroyed on its own.
#pragma once

#include "platform/engine/Object.h"

#include <string>

namespace Ostrel
{

class OwnedObject : public Object
{
protected:
    explicit OwnedObject(std::string name = {}) : Object(std::move(name)) {}

    // Refused with an error: the owner ends the object's life.
    bool CheckDestroyable() const override;
    void DestroyNow() override {}
};

} // namespace Ostrel
