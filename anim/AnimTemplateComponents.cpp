// Registering the animation package's template classes.
#include "anim/AnimTemplateComponents.h"

#include "anim/LitAnimator.h"
#include "anim/LitAnimatorXml.h"
#include "anim/SpringTemplateSettings.h"
#include "platform/engine/TemplateComponents.h"

#include <stdexcept>

namespace
{

void ConfigureLitAnimator(Ostrel::Component& component,
                          const Ostrel::TemplateComponents::Properties& properties,
                          const Ostrel::TemplateContext& context)
{
    auto& animator = static_cast<LitAnimator&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key != "machine")
            throw std::invalid_argument("unknown LitAnimator setting " + key);
        const std::string& settingKey = key;
        const auto resolve = [&context, &settingKey](const std::string& name) -> Ostrel::AnimationClip*
        {
            try
            {
                return static_cast<Ostrel::AnimationClip*>(
                    context.AssetNamed(settingKey, name, Ostrel::AssetKind::AnimationClip));
            }
            catch (const Ostrel::TemplateReferenceError&)
            {
                return nullptr;
            }
        };
        LitAnimatorData data = LitAnimatorXml::Read(value, resolve);
        animator.sourceAnimatorPath = std::move(data.sourceAnimatorPath);
        animator.sourceAvatorPath = std::move(data.sourceAvatorPath);
        animator.SetLayers(std::move(data.layers));
        animator.SetParameters(std::move(data.parameters));
    }
}

} // namespace

void RegisterAnimTemplateComponents()
{
    Ostrel::TemplateComponents::Register("LitAnimator", Ostrel::ComponentType::Of<LitAnimator>(),
                                         &ConfigureLitAnimator);
    RegisterSpringTemplateComponents();
}
