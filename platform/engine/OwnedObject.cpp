// The refusal of destroying an owned object on its own.
#include "platform/engine/OwnedObject.h"

#include "platform/engine/EngineLog.h"

#include <typeinfo>

namespace Ostrel
{

bool OwnedObject::CheckDestroyable() const
{
    EngineLog::LogError(std::string("Destroying an object that belongs to its owner is not allowed: ") +
                        typeid(*this).name());
    return false;
}

} // namespace Ostrel
