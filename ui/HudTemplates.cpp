// The object-template settings of the HUD controls.
#include "ui/HudTemplates.h"

#include "platform/engine/SceneObject.h"
#include "platform/engine/TemplateComponents.h"
#include "ui/CoolDownComponet.h"
#include "ui/CooldownButton.h"
#include "ui/HudBars.h"
#include "ui/KTReturnComponent.h"
#include "ui/KeyBinding.h"
#include "ui/VirtualJoystick.h"

#include <stdexcept>

namespace
{

using namespace Ostrel;
using Properties = TemplateComponents::Properties;
using TC = TemplateComponents;

// Translates the string settings of object templates into typed state on HUD components. Register
// pairs component types with configure functions; such a function casts the component, walks the
// settings and converts each value according to its key, resolving node paths through the context.
// An unknown key throws std::invalid_argument, as does an enumeration number outside its range, so
// a misspelled setting does not pass unnoticed.
RectLayoutTransform* RectAt(const TemplateContext& context, const std::string& key, const std::string& path)
{
    SceneObject* obj = context.Object(key, path);
    // Null comes back both for a null object and for one whose transform is not a layout
    // rectangle, so callers cannot tell the two cases apart.
    return obj != nullptr ? dynamic_cast<RectLayoutTransform*>(obj->GetTransform()) : nullptr;
}

// Reads an integer and checks it with both ends included, so that callers can cast the result to
// an enumeration. For example, action with the value 4 throws "action must lie in 0-3".
int InRange(const std::string& key, const std::string& value, int low, int high)
{
    const int v = TC::ToInt(key, value);
    if (v < low || v > high)
        throw std::invalid_argument(key + " must lie in " + std::to_string(low) + "-" + std::to_string(high));
    return v;
}

// Ends the chain of key tests in the configure functions. It never returns, and its message names
// both the component and the key.
[[noreturn]] void Unknown(const char* type, const std::string& key)
{
    throw std::invalid_argument(std::string("unknown ") + type + " setting " + key);
}

void ConfigureJoystick(Component& component, const Properties& properties, const TemplateContext& context)
{
    // The static cast checks nothing at run time; it relies on Register pairing this function with
    // the VirtualJoystick type.
    auto& stick = static_cast<VirtualJoystick&>(component);
    for (const auto& [key, value] : properties)
    {
        // Keys are compared exactly, including case. Auto-forward goes through its setter, while
        // the other settings are written straight to their fields.
        if (key == "JoystickGroup")
            stick._joystickGroup = RectAt(context, key, value);
        else if (key == "JoystickGraphic")
            stick._joystickGraphic = RectAt(context, key, value);
        else if (key == "IsRelocation")
            stick._isRelocation = TC::ToBool(key, value);
        else if (key == "IsAutoHide")
            stick._isAutoHide = TC::ToBool(key, value);
        else if (key == "EnableAutoForward")
            stick.SetEnableAutoForward(TC::ToBool(key, value));
        else if (key == "Spring")
            stick._spring = TC::ToFloat(key, value);
        else if (key == "ClickRadius")
            stick._clickRadius = TC::ToFloat(key, value);
        else if (key == "ForwardAngle")
            stick._forwardAngle = TC::ToFloat(key, value);
        else if (key == "ForwardTime")
            stick._forwardTime = TC::ToFloat(key, value);
        else if (key == "CancelAutoFwdDist")
            stick._cancelAutoFwdDist = TC::ToFloat(key, value);
        else
            Unknown("VirtualJoystick", key);
    }
}

void ConfigureCooldownButton(Component& component, const Properties& properties,
                             const TemplateContext& context)
{
    auto& button = static_cast<CooldownButton&>(component);
    // Settings take effect one by one in the container's order, so a throw leaves the earlier ones
    // applied.
    for (const auto& [key, value] : properties)
    {
        // Each setting here goes through a setter of the button, not straight into a field.
        if (key == "CooldownTime")
            button.SetCooldownTime(TC::ToFloat(key, value));
        else if (key == "EnableCooldown")
            button.SetEnableCooldown(TC::ToBool(key, value));
        else if (key == "CooldownSlider")
            button.SetCooldownSlider(context.ComponentAt<UI::Slider>(key, value));
        else if (key == "interactable")
            button.SetInteractable(TC::ToBool(key, value));
        else
            Unknown("CooldownButton", key);
    }
}

void ConfigureCoolDown(Component& component, const Properties& properties, const TemplateContext& context)
{
    auto& cd = static_cast<CoolDownComponet&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "CDIndex")
            cd.CDIndex = TC::ToInt(key, value);
        else if (key == "IsForward")
            cd.IsForward = TC::ToBool(key, value);
        else if (key == "GrayGraphic")
            cd.GrayGraphic = context.ComponentAt<UI::Graphic>(key, value);
        else
            Unknown("CoolDownComponet", key);
    }
}

void ConfigureCircular(Component& component, const Properties& properties, const TemplateContext& context)
{
    auto& slider = static_cast<CircularSlider&>(component);
    for (const auto& [key, value] : properties)
    {
        // The bar is fetched as an image and the head only as a rectangle, because CircularSlider
        // reads the fill of the one and turns the other.
        if (key == "bar")
            slider._bar = context.ComponentAt<UI::Image>(key, value);
        else if (key == "barHead")
            slider.barHead = RectAt(context, key, value);
        else if (key == "showBarHeadAtZeroPoint")
            slider.showBarHeadAtZeroPoint = TC::ToBool(key, value);
        else if (key == "headFillAmountMinValue")
            slider.headFillAmountMinValue = TC::ToFloat(key, value);
        else if (key == "headFillAmountMaxValue")
            slider.headFillAmountMaxValue = TC::ToFloat(key, value);
        else
            Unknown("CircularSlider", key);
    }
}

void ConfigureSlowDecrease(Component& component, const Properties& properties, const TemplateContext& context)
{
    auto& bar = static_cast<ProgressBarSlowDecrease&>(component);
    for (const auto& [key, value] : properties)
    {
        // Only these four can be set from a template; the cached value, the trigger time and the
        // falling flag are run-time state that the bar manages itself.
        if (key == "foreground")
            bar.foreground = context.ComponentAt<UI::Slider>(key, value);
        else if (key == "background")
            bar.background = context.ComponentAt<UI::Slider>(key, value);
        else if (key == "delay")
            bar.delay = TC::ToFloat(key, value);
        else if (key == "velocity")
            bar.velocity = TC::ToFloat(key, value);
        else
            Unknown("ProgressBarSlowDecrease", key);
    }
}

void ConfigureReturn(Component& component, const Properties& properties, const TemplateContext& context)
{
    auto& ret = static_cast<KTReturnComponent&>(component);
    for (const auto& [key, value] : properties)
    {
        // The range check runs before the cast: 0 or 4 throws and leaves nType as it was.
        if (key == "nType")
            ret.nType = static_cast<KTReturnComponent::TargetType>(InRange(key, value, 1, 3));
        else if (key == "TargetObj")
            ret.TargetObj = context.Object(key, value);
        else if (key == "TargetPanelName")
            ret.TargetPanelName = value;
        else if (key == "TargetObjName")
            ret.TargetObjName = value;
        else if (key == "nPriority")
            ret.nPriority = TC::ToInt(key, value);
        else
            Unknown("KTReturnComponent", key);
    }
}

// Takes no context, unlike the other configure functions, because none of its settings is a node
// path.
void ConfigureKeyBinding(Component& component, const Properties& properties)
{
    auto& binding = static_cast<KeyBinding&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "keyCode")
            binding.keyCode = static_cast<KeyCode>(TC::ToInt(key, value));
        else if (key == "modifier")
            binding.modifier = static_cast<KeyBinding::Modifier>(InRange(key, value, 0, 4));
        else if (key == "action")
            binding.action = static_cast<KeyBinding::Action>(InRange(key, value, 0, 3));
        else
            Unknown("KeyBinding", key);
    }
}

} // namespace

// The function given for a type must cast to that same type, since the casts are unchecked. A new
// setting needs a branch in its configure function, or its key ends in Unknown.
void HudTemplates::Register()
{
    TC::Register("VirtualJoystick", ComponentType::Of<VirtualJoystick>(), &ConfigureJoystick);
    TC::Register("CooldownButton", ComponentType::Of<CooldownButton>(), &ConfigureCooldownButton);
    TC::Register("CoolDownComponet", ComponentType::Of<CoolDownComponet>(), &ConfigureCoolDown);
    TC::Register("CircularSlider", ComponentType::Of<CircularSlider>(), &ConfigureCircular);
    TC::Register("ProgressBarSlowDecrease", ComponentType::Of<ProgressBarSlowDecrease>(),
                 &ConfigureSlowDecrease);
    // No configure function is passed, so ColorOn and ColorOff keep the values they are declared
    // with.
    TC::Register("SwitchColor", ComponentType::Of<SwitchColor>());
    TC::Register("KTReturnComponent", ComponentType::Of<KTReturnComponent>(), &ConfigureReturn);
    TC::Register("KeyBinding", ComponentType::Of<KeyBinding>(), &ConfigureKeyBinding);
}
