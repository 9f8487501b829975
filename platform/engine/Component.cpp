// Component accessors that go through the owning scene object.
#include "platform/engine/Component.h"

#include "platform/engine/Lifecycle.h"
#include "platform/engine/SceneObject.h"

namespace Ostrel
{

// Answers a component's transform and name from its scene object and passes renames on to it.
// While m_sceneObject is null, GetTransform gives null, Name falls back to Object's own and
// SetName drops the new name.
Transform* CloneMap::Find(Transform* t) const
{
    const auto it = m_copies.find(t);
    return it != m_copies.end() ? it->second : t;
}

Transform* Component::GetTransform() const
{
    return m_sceneObject != nullptr ? m_sceneObject->GetTransform() : nullptr;
}

const std::string& Component::Name() const
{
    return m_sceneObject != nullptr ? m_sceneObject->Name() : Object::Name();
}

void Component::SetName(std::string name)
{
    if (m_sceneObject != nullptr)
    {
        m_sceneObject->SetName(std::move(name));
    }
}

void Component::DestroyNow()
{
    Lifecycle::DestroyComponentNow(this);
}

} // namespace Ostrel
