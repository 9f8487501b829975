// The recording light: its direction and its copy for instantiation.
#include "platform/engine/Light.h"

#include "platform/engine/Transform.h"

namespace Ostrel
{

Vector3 Light::Direction() const
{
    const Transform* transform = GetTransform();
    return transform != nullptr ? transform->Forward() : Vector3::Forward();
}

std::unique_ptr<Component> Light::CloneFor(const CloneMap& /*map*/) const
{
    auto copy = std::make_unique<Light>();
    copy->m_type = m_type;
    copy->m_color = m_color;
    copy->m_intensity = m_intensity;
    return copy;
}

} // namespace Ostrel
