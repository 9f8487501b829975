// The type objects, one per type, and their descriptor.
#include "luabridge/reflection/HostTypeObject.h"

#include "luabridge/LuaBind.h"

#include <mutex>
#include <unordered_map>

const std::shared_ptr<HostTypeObject>& HostTypeObject::For(const HostType& type)
{
    // The mutex and the map are never deleted, so a call during program shutdown still finds them
    // intact.
    static auto* s_mutex = new std::mutex();
    static auto* s_objects = new std::unordered_map<const HostType*, std::shared_ptr<HostTypeObject>>();
    const std::lock_guard lock(*s_mutex);
    auto& object = (*s_objects)[&type];
    if (object == nullptr)
        object = std::make_shared<HostTypeObject>(type);
    // The reference stays valid after the lock is released: entries are never erased, and growth
    // of an unordered_map does not move its elements.
    return object;
}

const HostType& HostTypeObject::GetHostType() const
{
    return TypeOf<HostTypeObject>();
}

KT_BIND_CLASS(HostTypeObject, HostObject, "Core.Type", true);
