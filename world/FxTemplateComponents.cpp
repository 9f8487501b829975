// Registration of the effect classes with the object templates.
#include "world/FxTemplateComponents.h"

#include "platform/engine/TemplateComponents.h"
#include "world/Followers.h"
#include "world/FxDuration.h"
#include "world/FxLOD.h"
#include "world/FxLinkingEffect.h"
#include "world/FxLinkingEffectMan.h"
#include "world/FxMultiParts.h"
#include "world/LookAndTransform.h"
#include "world/Motor.h"
#include "world/PlayGfx.h"
#include "world/SimpleTrail.h"

#include <stdexcept>

namespace
{

// GfxPath, Duration, PlayOnStart.
void ConfigurePlayGfx(Ostrel::Component& component, const Ostrel::TemplateComponents::Properties& properties)
{
    using Ostrel::TemplateComponents;
    // The cast is unchecked. It holds because this function is registered together with the
    // PlayGfx component type below.
    auto& player = static_cast<OstrelAssist::PlayGfx&>(component);
    // Keys must match exactly, including case, so "duration" throws. Settings handled before the
    // bad key have already been applied to the component.
    for (const auto& [key, value] : properties)
    {
        if (key == "GfxPath")
            player.SetGfxPath(MakeKTString(value));
        else if (key == "Duration")
            player.SetDuration(TemplateComponents::ToFloat(key, value));
        else if (key == "PlayOnStart")
            player.SetPlayOnStart(TemplateComponents::ToBool(key, value));
        else
            throw std::invalid_argument("unknown PlayGfx setting " + key);
    }
}

} // namespace

// Each entry ties the name a template spells to the component type to create and, where given, the
// function that applies its settings. The strings are a contract with the template data: renaming
// a class leaves them as they are, and changing one breaks the templates that use it.
void RegisterFxTemplateComponents()
{
    using Ostrel::ComponentType;
    using Ostrel::TemplateComponents;
    TemplateComponents::Register("FxDuration", ComponentType::Of<FxDuration>(), &FxDuration::Configure);
    TemplateComponents::Register("FxLOD", ComponentType::Of<FxLOD>(), &FxLOD::Configure);
    TemplateComponents::Register("FxMultiParts", ComponentType::Of<FxMultiParts>(), &FxMultiParts::Configure);
    TemplateComponents::Register("SimpleTrail", ComponentType::Of<SimpleTrail>(), &SimpleTrail::Configure);
    TemplateComponents::Register("SpringArm", ComponentType::Of<SpringArm>(), &SpringArm::Configure);
    TemplateComponents::Register("PointFollow", ComponentType::Of<PointFollow>(), &PointFollow::Configure);
    TemplateComponents::Register("RotateToDirection", ComponentType::Of<RotateToDirection>(),
                                 &RotateToDirection::Configure);
    TemplateComponents::Register("LookAndTransform", ComponentType::Of<LookAndTransform>(),
                                 &LookAndTransform::Configure);
    // Registered without a settings function, as this component has nothing for a template to
    // configure.
    TemplateComponents::Register("YawCanceler", ComponentType::Of<YawCanceler>());
    TemplateComponents::Register("CkSlotConfig", ComponentType::Of<CkSlotConfig>(), &CkSlotConfig::Configure);
    TemplateComponents::Register("FxLinkingEffect", ComponentType::Of<FxLinkingEffect>(),
                                 &FxLinkingEffect::Configure);
    // A motor takes its flight from scripts (Projectile); templates only place it.
    TemplateComponents::Register("ProjectileMotor", ComponentType::Of<ProjectileMotor>());
    // This Configure also takes the template context, unlike the two-argument form of FxMultiParts
    // and PlayGfx. Its setting names nodes by path, so it needs more than the component and its
    // properties.
    TemplateComponents::Register("FxLinkingEffectMan", ComponentType::Of<FxLinkingEffectMan>(),
                                 &FxLinkingEffectMan::Configure);
    // PlayGfx gets its settings through the local function above, which translates the text values
    // into calls of its setters.
    TemplateComponents::Register("PlayGfx", ComponentType::Of<OstrelAssist::PlayGfx>(), &ConfigurePlayGfx);
}
