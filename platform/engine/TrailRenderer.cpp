// The trail renderer stand-in's template settings.
#include "platform/engine/TrailRenderer.h"

#include <stdexcept>

namespace Ostrel
{

void TrailRenderer::Configure(Component& component, const TemplateComponents::Properties& properties,
                              const TemplateContext& context)
{
    auto& trail = static_cast<TrailRenderer&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "startWidth")
            trail.m_startWidth = TemplateComponents::ToFloat(key, value);
        else if (key == "endWidth")
            trail.m_endWidth = TemplateComponents::ToFloat(key, value);
        else if (key == "enabled")
            trail.SetEnabled(TemplateComponents::ToBool(key, value));
        else if (key == "sharedMaterial")
            trail.SetSharedMaterial(static_cast<Material*>(context.AssetNamed(key, value, AssetKind::Material)));
        else
            throw std::invalid_argument("unknown TrailRenderer setting " + key);
    }
}

} // namespace Ostrel
