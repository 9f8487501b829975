// The object-template settings of the scroll-list components.
#include "ui/ScrollListTemplates.h"

#include "platform/engine/TemplateComponents.h"
#include "ui/AutoResizeScrollText.h"
#include "ui/CenterOnChild.h"
#include "ui/ScrollAnimation.h"
#include "ui/ScrollArrow.h"
#include "ui/ScrollLayoutElement.h"
#include "ui/ScrollRectController.h"

#include <stdexcept>

namespace
{

using Ostrel::Component;
using Ostrel::TemplateComponents;
using Ostrel::TemplateContext;
using Properties = TemplateComponents::Properties;

// Turns the settings of an object template into fields of the scroll-list components. Register
// ties a type name to a component type and, where there are settings, to one of the Configure
// functions, which walks the key and value pairs. These functions cast the component without a
// check, so each must be registered with the type it casts to. A key that is not given leaves its
// field untouched. An unknown key throws, and the pairs handled before it have already been
// applied.
void ConfigureElement(Component& component, const Properties& properties, const TemplateContext& context)
{
    auto& element = static_cast<ScrollLayoutElement&>(component);
    for (const auto& [key, value] : properties)
    {
        // The two references resolve differently: the template becomes a scene object, the
        // controller a component found at the named node.
        if (key == "template")
            element.m_template = context.Object(key, value);
        else if (key == "scrollRectController")
            element.m_scrollRectController = context.ComponentAt<ScrollRectController>(key, value);
        else
            throw std::invalid_argument("unknown ScrollLayoutElement setting " + key);
    }
}

// Needs no template context, because its settings are plain numbers and refer to no node or asset.
void ConfigureCenter(Component& component, const Properties& properties)
{
    auto& center = static_cast<CenterOnChild&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "MoveCount")
            center.MoveCount = TemplateComponents::ToInt(key, value);
        else if (key == "dampTime")
            center.dampTime = TemplateComponents::ToFloat(key, value);
        else if (key == "nextChildThreshold")
            center.nextChildThreshold = TemplateComponents::ToFloat(key, value);
        else if (key == "adjustTime")
            center.adjustTime = TemplateComponents::ToFloat(key, value);
        else
            throw std::invalid_argument("unknown CenterOnChild setting " + key);
    }
}

void ConfigureArrow(Component& component, const Properties& properties, const TemplateContext& context)
{
    auto& arrow = static_cast<ScrollArrow&>(component);
    for (const auto& [key, value] : properties)
    {
        // An arrow that is not named keeps its empty handle, which is how a view that scrolls
        // along one axis leaves out the other pair.
        if (key == "leftArrow")
            arrow.m_LeftArrow = context.Object(key, value);
        else if (key == "rightArrow")
            arrow.m_RightArrow = context.Object(key, value);
        else if (key == "topArrow")
            arrow.m_TopArrow = context.Object(key, value);
        else if (key == "bottomArrow")
            arrow.m_BottomArrow = context.Object(key, value);
        else
            throw std::invalid_argument("unknown ScrollArrow setting " + key);
    }
}

void ConfigureAnimation(Component& component, const Properties& properties, const TemplateContext& context)
{
    auto& animation = static_cast<ScrollAnimation&>(component);
    for (const auto& [key, value] : properties)
    {
        // The clip is looked up by name among the animation clips and held through an AssetRef.
        // The state name and default clip name are stored as text, with no lookup here.
        if (key == "animClip")
            animation.m_animClip = Ostrel::AssetRef(context.AssetNamed(key, value, Ostrel::AssetKind::AnimationClip));
        else if (key == "animStateName")
            animation.m_animStateName = value;
        else if (key == "defaultClipName")
            animation.m_defaultClipName = value;
        else
            throw std::invalid_argument("unknown ScrollAnimation setting " + key);
    }
}

void ConfigureLog(Component& component, const Properties& properties, const TemplateContext& context)
{
    auto& log = static_cast<AutoResizeScrollText&>(component);
    for (const auto& [key, value] : properties)
    {
        // The text setting must lead to a node with a Text component. For style, 1 selects Chat
        // and any other number selects Text, so 0 and 2 give the same result.
        if (key == "text")
            log.m_Text = context.ComponentAt<Ostrel::UI::Text>(key, value);
        else if (key == "style")
            log.style = TemplateComponents::ToInt(key, value) == 1 ? AutoResizeScrollText::Style::Chat
                                                                    : AutoResizeScrollText::Style::Text;
        else if (key == "paragraphHistory")
            log.paragraphHistory = TemplateComponents::ToInt(key, value);
        else
            throw std::invalid_argument("unknown AutoResizeScrollText setting " + key);
    }
}

} // namespace

void ScrollListTemplates::Register()
{
    using Ostrel::ComponentType;
    // Has no settings function: the controller finds its scroll view, viewport and content by
    // itself in Init.
    TemplateComponents::Register("ScrollRectController", ComponentType::Of<ScrollRectController>());
    // The names registered here are the ones templates use, so changing one breaks the templates
    // that mention it.
    TemplateComponents::Register("ScrollLayoutElement", ComponentType::Of<ScrollLayoutElement>(), &ConfigureElement);
    TemplateComponents::Register("CenterOnChild", ComponentType::Of<CenterOnChild>(), &ConfigureCenter);
    TemplateComponents::Register("ScrollArrow", ComponentType::Of<ScrollArrow>(), &ConfigureArrow);
    TemplateComponents::Register("ScrollAnimation", ComponentType::Of<ScrollAnimation>(), &ConfigureAnimation);
    TemplateComponents::Register("AutoResizeScrollText", ComponentType::Of<AutoResizeScrollText>(), &ConfigureLog);
}
