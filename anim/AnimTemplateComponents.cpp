// Registering the animation package's template classes.
#include "anim/AnimTemplateComponents.h"

#include "anim/AnimationClipList.h"
#include "anim/AnimationEventTrigger.h"
#include "anim/AnimationSoundHandler.h"
#include "anim/LitAnimator.h"
#include "anim/LitAnimatorXml.h"
#include "anim/SpringTemplateSettings.h"
#include "platform/engine/TemplateComponents.h"

#include <sstream>
#include <stdexcept>
#include <string>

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

// "clips": clip asset names joined by ","; "paths": entries
// "name:path:length:loop" (loop 1 or 0) joined by ",".
void ConfigureClipList(Ostrel::Component& component, const Ostrel::TemplateComponents::Properties& properties,
                       const Ostrel::TemplateContext& context)
{
    auto& list = static_cast<OstrelAssist::AnimationClipList&>(component);
    for (const auto& [key, value] : properties)
    {
        std::istringstream entries(value);
        if (key == "clips")
        {
            for (std::string name; std::getline(entries, name, ',');)
                list.m_Clips.push_back({static_cast<Ostrel::AnimationClip*>(
                    context.AssetNamed(key, name, Ostrel::AssetKind::AnimationClip))});
        }
        else if (key == "paths")
        {
            for (std::string entry; std::getline(entries, entry, ',');)
            {
                std::istringstream fields(entry);
                OstrelAssist::OneAnimationPath path;
                std::string length;
                std::string loop;
                if (!std::getline(fields, path.name, ':') || !std::getline(fields, path.path, ':') ||
                    !std::getline(fields, length, ':') || !std::getline(fields, loop) ||
                    (loop != "0" && loop != "1"))
                    throw std::invalid_argument("bad AnimationClipList path entry " + entry);
                path.length = std::stof(length);
                path.isLoop = loop == "1";
                list.m_ClipPaths.push_back(std::move(path));
            }
        }
        else
            throw std::invalid_argument("unknown AnimationClipList setting " + key);
    }
}

} // namespace

void RegisterAnimTemplateComponents()
{
    Ostrel::TemplateComponents::Register("AnimationClipList",
                                         Ostrel::ComponentType::Of<OstrelAssist::AnimationClipList>(),
                                         &ConfigureClipList);
    Ostrel::TemplateComponents::Register("AnimationEventTrigger",
                                         Ostrel::ComponentType::Of<OstrelAssist::AnimationEventTrigger>());
    Ostrel::TemplateComponents::Register("AnimationSoundHandler",
                                         Ostrel::ComponentType::Of<OstrelAssist::AnimationSoundHandler>());
    Ostrel::TemplateComponents::Register("LitAnimator", Ostrel::ComponentType::Of<LitAnimator>(),
                                         &ConfigureLitAnimator);
    RegisterSpringTemplateComponents();
}
