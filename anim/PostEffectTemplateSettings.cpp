// Registering the screen-effect classes for object templates.
#include "anim/PostEffectTemplateSettings.h"

#include "anim/BloomRenderer.h"
#include "anim/CcPsRenderer.h"
#include "anim/MainPostCamera.h"
#include "anim/QoxBloom.h"
#include "platform/engine/RenderGlobals.h"
#include "platform/engine/TemplateComponents.h"

#include <stdexcept>
#include <string>

namespace
{

using Ostrel::TemplateComponents;

// Turns the textual settings of an object template into fields of screen-effect components. The
// registering function ties a class name to its component type and, where it has settings, to a
// configuring function. That function walks the key and value pairs, converts each value through
// the TemplateComponents helpers and throws std::invalid_argument for an unknown key, so a
// misspelt setting is reported rather than ignored. Pairs are applied in turn: those before a
// failing one have already been written.
void ConfigureQoxBloom(Ostrel::Component& component, const TemplateComponents::Properties& properties)
{
    // The cast is unchecked and relies on the registration below pairing this function with the
    // QoxBloom component type; the two must change together.
    auto& bloom = static_cast<QoxBloom&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "enableColorCC")
            bloom.enableColorCC = TemplateComponents::ToBool(key, value);
        else if (key == "colorCCMode")
        {
            // Checked before the cast because static_cast would turn any integer into the enum:
            // "2" throws, with the text quoted in the message.
            const int mode = TemplateComponents::ToInt(key, value);
            if (mode != 0 && mode != 1)
                throw std::invalid_argument("bad QoxBloom colorCCMode " + value);
            bloom.colorCCMode = static_cast<QoxBloom::ColorCorrectMode>(mode);
        }
        else if (key == "enableBloom")
            bloom.enableBloom = TemplateComponents::ToBool(key, value);
        else if (key == "enableDistortion")
            bloom.enableDistortion = TemplateComponents::ToBool(key, value);
        else if (key == "enableAltitudeFog")
            bloom.enableAltitudeFog = TemplateComponents::ToBool(key, value);
        else
            throw std::invalid_argument("unknown QoxBloom setting " + key);
    }
}

void ConfigureBloomRenderer(Ostrel::Component& component, const TemplateComponents::Properties& properties)
{
    auto& renderer = static_cast<BloomRenderer&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "rtFormat")
            renderer.rtFormat =
                static_cast<Ostrel::RenderTextureFormat>(TemplateComponents::ToInt(key, value));
        else if (key == "ccDisabled")
            renderer.ccDisabled = TemplateComponents::ToBool(key, value);
        else
            throw std::invalid_argument("unknown BloomRenderer setting " + key);
    }
}

// Takes the template context as well, because postCam refers to a component on another node, which
// the context has to look up.
void ConfigureMainPostCamera(Ostrel::Component& component, const TemplateComponents::Properties& properties,
                             const Ostrel::TemplateContext& context)
{
    auto& post = static_cast<MainPostCamera&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "postShader")
        {
            post.postShader = Ostrel::Shader::Find(value);
            // An unknown name stops the configuration here, so the mistake surfaces with the
            // template and not at the first render.
            if (post.postShader == nullptr)
                throw std::invalid_argument("MainPostCamera postShader " + value + " is not a known shader");
        }
        else if (key == "PostCullMask")
            post.PostCullMask = TemplateComponents::ToInt(key, value);
        else if (key == "CullMask")
            post.CullMask = TemplateComponents::ToInt(key, value);
        else if (key == "postCam")
            post.postCam = context.ComponentAt<Ostrel::Camera>(key, value);
        else
            throw std::invalid_argument("unknown MainPostCamera setting " + key);
    }
}

} // namespace

void RegisterPostEffectTemplateComponents()
{
    TemplateComponents::Register("QoxBloom", Ostrel::ComponentType::Of<QoxBloom>(), &ConfigureQoxBloom);
    TemplateComponents::Register("BloomRenderer", Ostrel::ComponentType::Of<BloomRenderer>(),
                                 &ConfigureBloomRenderer);
    // Registered without a configuring function, as this class takes no settings.
    TemplateComponents::Register("CcPsRenderer", Ostrel::ComponentType::Of<CcPsRenderer>());
    TemplateComponents::Register("MainPostCamera", Ostrel::ComponentType::Of<MainPostCamera>(),
                                 &ConfigureMainPostCamera);
}
