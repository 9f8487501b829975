// Identity keys and dynamic types of the object bridge's references.
#include "luabridge/ObjectRef.h"

#include <typeinfo>

ObjectRef::Key ObjectRef::GetKey() const
{
    if (m_host != nullptr)
        return KeyOf(m_host.get());
    const int id = m_engine.InstanceId();
    // Id 0 gives key 0, the key for no object, where KeyOfInstanceId would give 1; id 5 gives 11.
    return id != 0 ? KeyOfInstanceId(id) : 0;
}

const HostType* ObjectRef::DynamicType(const HostType& fallback) const
{
    if (m_host != nullptr)
        return &m_host->GetHostType();
    if (const Ostrel::Object* object = m_engine.Get())
        return &DynamicType(*object, fallback);
    return nullptr;
}

const HostType& ObjectRef::DynamicType(const Ostrel::Object& object, const HostType& fallback)
{
    // Only the exact C++ class is looked up, so an undescribed subclass gets the fallback even
    // when its base is described.
    const HostType* found = HostType::Find(typeid(object));
    return found != nullptr ? *found : fallback;
}
