// The model settings component, its animation speed rule and the template
// settings of the model components.
#include "world/KTModelConfig.h"

#include "host/OstrelDebugHelper.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/TemplateComponents.h"
#include "world/ModelParam.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

namespace
{

// The run speed never counts as slower than this.
constexpr float kLeastRunSpeed = 3.6f;

// Applies the settings one by one in the order of the property list. An unknown key throws, and
// the settings handled before it stay applied.
void ConfigureModelConfig(Ostrel::Component& component,
                          const Ostrel::TemplateComponents::Properties& properties)
{
    using Ostrel::TemplateComponents;
    // The cast is unchecked: it relies on RegisterModelTemplateComponents pairing this function
    // with the KTModelConfig component type.
    auto& config = static_cast<KTModelConfig&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "IsPlayerModel")
            config.IsPlayerModel = TemplateComponents::ToBool(key, value);
        else if (key == "IsHostModel")
            config.IsHostModel = TemplateComponents::ToBool(key, value);
        else if (key == "InitialShadowEnabled")
            config.InitialShadowEnabled = TemplateComponents::ToBool(key, value);
        else if (key == "WarnDestroy")
            config.SetWarnDestroy(TemplateComponents::ToBool(key, value));
        else if (key == "walkSpeed" || key == "runSpeed" || key == "sprintSpeed" ||
                 key == "bTuneAnimtionSpeed")
        {
            // The first speed key creates the speeds and later ones fill in the same object, so
            // keys may come in any order. Even bTuneAnimtionSpeed alone, set to false, creates
            // them and so lets SetupAnimationSpeed go past its check for speeds.
            if (!config.MoveSpeedConfig)
                config.MoveSpeedConfig.emplace();
            // Here the bare name MoveSpeedConfig is the global type; inside KTModelConfig's own
            // methods it means the optional member of that name.
            MoveSpeedConfig& speeds = *config.MoveSpeedConfig;
            if (key == "walkSpeed")
                speeds.walkSpeed = TemplateComponents::ToFloat(key, value);
            else if (key == "runSpeed")
                speeds.runSpeed = TemplateComponents::ToFloat(key, value);
            else if (key == "sprintSpeed")
                speeds.sprintSpeed = TemplateComponents::ToFloat(key, value);
            else
                speeds.bTuneAnimtionSpeed = TemplateComponents::ToBool(key, value);
        }
        else
            throw std::invalid_argument("unknown KTModelConfig setting " + key);
    }
}

void ConfigureModelParam(Ostrel::Component& component,
                         const Ostrel::TemplateComponents::Properties& properties)
{
    using Ostrel::TemplateComponents;
    // Unchecked like the cast above; the registration below must keep this function with
    // ModelParam.
    auto& param = static_cast<ModelParam&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "PreScale")
            param.PreScale = TemplateComponents::ToFloat(key, value);
        else if (key == "SimpleShadowExtraScaleX")
            param.SimpleShadowExtraScaleX = TemplateComponents::ToFloat(key, value);
        else if (key == "SimpleShadowExtraScaleZ")
            param.SimpleShadowExtraScaleZ = TemplateComponents::ToFloat(key, value);
        else if (key == "InvisibleModel")
            param.InvisibleModel = TemplateComponents::ToBool(key, value);
        else if (key == "SwimHeight")
            param.SwimHeight = TemplateComponents::ToFloat(key, value);
        else if (key == "NoRaceScaleMount")
            param.NoRaceScaleMount = TemplateComponents::ToBool(key, value);
        else
            throw std::invalid_argument("unknown ModelParam setting " + key);
    }
}

} // namespace

Ostrel::Animator* KTModelConfig::Animator()
{
    // A flag, not a null test, marks the look-up as done. A missing animator is remembered too, so
    // the component search is not repeated on each speed change, and an animator added later is
    // not picked up.
    if (!m_animatorLooked)
    {
        m_animatorLooked = true;
        m_Animator = Ostrel::Handle<Ostrel::Animator>(GetSceneObject()->GetComponent<Ostrel::Animator>());
    }
    return m_Animator.Get();
}

void KTModelConfig::SetupAnimationSpeed(float moveSpeed)
{
    Ostrel::Animator* animator = Animator();
    if (animator == nullptr || !animator->IsInitialized())
        return;
    // Tested before the speeds are needed, so a model without them can still be brought to a
    // standstill.
    if (std::fabs(moveSpeed) < c_small)
    {
        animator->SetFloat("speed", 0.0f);
        return;
    }
    if (!MoveSpeedConfig)
        return;
    // The size of a negative speed does not matter: -0.5 and -8 both give -1.
    if (moveSpeed < 0.0f)
    {
        animator->SetFloat("speed", -1.0f);
        return;
    }
    // The world scale's x stands for the whole size: at scale 2 each configured speed counts
    // double, so a larger model has to move faster before its gait changes.
    const float scale = GetTransform()->LossyScale().x;
    const float walk = scale * MoveSpeedConfig->walkSpeed;
    // The floor applies before scaling: a runSpeed of 2 counts as 3.6, and at scale 0.5 as 1.8.
    const float run = scale * std::max(MoveSpeedConfig->runSpeed, kLeastRunSpeed);
    const float sprint = scale * MoveSpeedConfig->sprintSpeed;
    const float squared = moveSpeed * moveSpeed;
    float value = 2.0f;
    // Comparing the square with a product puts each limit at the geometric mean of two speeds
    // without a root. With walk 1.6, run 3.6 and sprint 6.4 the limits are 2.4 and 4.8: speed 2 (4
    // against 5.76) walks, 4 (16) runs and 5 (25 against 23.04) sprints. The c_small tests switch
    // off a gait whose speed is about zero; otherwise a zero sprint speed would turn every run
    // into a sprint.
    if (walk > c_small && squared <= walk * run)
        value = 1.0f;
    else if (sprint > c_small && squared >= run * sprint)
        value = 3.0f;
    animator->SetFloat("speed", value);
}

void KTModelConfig::OnDestroy()
{
    if (m_warnDestroy)
    {
        // A standard exception while the text is built is logged here and does not leave the
        // destruction callback; the trace is cleared afterwards either way.
        try
        {
            std::string text = "KTModel destroyed unexpectly: " +
                               OstrelDebugHelper::FormatSceneObjectPath(GetSceneObject()) + "(" +
                               std::to_string(GetTransform()->GetInstanceId()) + ")";
            if (!m_destroyTrace.empty())
                text += "\n" + m_destroyTrace;
            Ostrel::EngineLog::LogWarning(text);
        }
        catch (const std::exception& e)
        {
            Ostrel::EngineLog::LogException(e.what());
        }
    }
    m_destroyTrace.clear();
}

void RegisterModelTemplateComponents()
{
    // Each name, component type and function must stay matched, because the functions cast the
    // component without a check.
    Ostrel::TemplateComponents::Register("KTModelConfig", Ostrel::ComponentType::Of<KTModelConfig>(),
                                         &ConfigureModelConfig);
    Ostrel::TemplateComponents::Register("ModelParam", Ostrel::ComponentType::Of<ModelParam>(),
                                         &ConfigureModelParam);
}

KT_BIND_CLASS(KTModelConfig, Ostrel::Behaviour, "KTModelConfig", false,
              LuaBind::Method<&KTModelConfig::SetupAnimationSpeed>("SetupAnimationSpeed"),
              LuaBind::Property<&KTModelConfig::WarnDestroy, &KTModelConfig::SetWarnDestroy>("WarnDestroy"));
