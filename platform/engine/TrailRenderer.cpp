// The trail renderer stand-in's template settings.
#include "platform/engine/TrailRenderer.h"

#include <stdexcept>

namespace Ostrel
{

// Clones a trail renderer and applies named template settings to one. Both cover the widths and
// settings held by its base; a clone starts with a clear count of 0.
std::unique_ptr<Component> TrailRenderer::CloneFor(const CloneMap& /*map*/) const
{
    auto copy = std::make_unique<TrailRenderer>();
    CopySettingsTo(*copy);
    copy->m_startWidth = m_startWidth;
    copy->m_endWidth = m_endWidth;
    return copy;
}

void TrailRenderer::Configure(Component& component, const TemplateComponents::Properties& properties,
                              const TemplateContext& context)
{
    // The cast is unchecked, so component must really be a TrailRenderer.
    auto& trail = static_cast<TrailRenderer&>(component);
    // Settings are applied one by one, so those before a key that throws stay applied.
    for (const auto& [key, value] : properties)
    {
        if (key == "startWidth")
            trail.m_startWidth = TemplateComponents::ToFloat(key, value);
        else if (key == "endWidth")
            trail.m_endWidth = TemplateComponents::ToFloat(key, value);
        else if (key == "enabled")
            trail.SetEnabled(TemplateComponents::ToBool(key, value));
        else if (key == "sharedMaterial")
            trail.SetSharedMaterial(
                static_cast<Material*>(context.AssetNamed(key, value, AssetKind::Material)));
        else
            throw std::invalid_argument("unknown TrailRenderer setting " + key);
    }
}

} // namespace Ostrel
