// Registering the animation package's template classes.
#include "anim/AnimTemplateComponents.h"

#include "anim/AnimationClipList.h"
#include "anim/AnimationEventTrigger.h"
#include "anim/AnimationSoundHandler.h"
#include "anim/HangPointList.h"
#include "anim/HelpPath.h"
#include "anim/LitAnimator.h"
#include "anim/LitAnimatorXml.h"
#include "anim/NestedPrefab.h"
#include "anim/PostEffectTemplateSettings.h"
#include "anim/SpringTemplateSettings.h"
#include "anim/TarlinAnimationComponents.h"
#include "platform/engine/TemplateComponents.h"

#include <sstream>
#include <stdexcept>
#include <string>

namespace
{

// Turns the text settings of object templates into fields of animation components. Registration at
// the end pairs a class name with its component type and, for classes that take settings, a
// Configure function. That function gets the component as its base class, casts it to the paired
// type and walks the key and value pairs, throwing std::invalid_argument on an unknown key.
// Settings applied before a throw stay applied. The tween classes share ConfigureTween, which
// offers a key to the common options, then to the start and end values, then to the class's own
// callback.
void ConfigureLitAnimator(Ostrel::Component& component,
                          const Ostrel::TemplateComponents::Properties& properties,
                          const Ostrel::TemplateContext& context)
{
    // The cast has no run-time check. It holds because the registration pairs this function with
    // the LitAnimator type.
    auto& animator = static_cast<LitAnimator&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key != "machine")
            throw std::invalid_argument("unknown LitAnimator setting " + key);
        // A structured binding is not an ordinary variable, and not every compiler lets a lambda
        // capture one. This named reference can be captured and costs no copy.
        const std::string& settingKey = key;
        // Both captures are references, settingKey to the current entry of the loop, so the
        // callback must not be used after this pass.
        const auto resolve = [&context, &settingKey](const std::string& name) -> Ostrel::AnimationClip*
        {
            // Only a failed reference becomes null here, which leaves it to LitAnimatorXml::Read
            // to decide what a missing clip means. Other exceptions pass through to the caller.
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
        // The whole text is read into a local first, so a throw from Read leaves the animator's
        // paths, layers and parameters as they were.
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
        // Splitting with getline gives no entries for an empty value and ignores one trailing
        // comma: "a,b," gives a and b. An empty name between two commas, as in "a,,b", is still
        // passed on.
        std::istringstream entries(value);
        if (key == "clips")
        {
            // Unlike the animator's callback, this lookup catches nothing, so a
            // TemplateReferenceError ends the configuration with the earlier clips already in the
            // list.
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
                // "run:anim/run:1.5:1" gives the name run, the path anim/run, the length 1.5 and a
                // loop. The last getline has no separator and takes the rest, so a fifth field
                // ends up in loop and fails the 0 or 1 test. Since ':' and ',' separate, neither
                // can occur in a name or path. An empty path passes, and FindPathInfo later treats
                // such an entry as not found.
                if (!std::getline(fields, path.name, ':') || !std::getline(fields, path.path, ':') ||
                    !std::getline(fields, length, ':') || !std::getline(fields, loop) ||
                    (loop != "0" && loop != "1"))
                    throw std::invalid_argument("bad AnimationClipList path entry " + entry);
                // std::stof throws by itself when the text does not start with a number or the
                // number is out of a float's range, so an empty length is refused here rather than
                // in the test above.
                path.length = std::stof(length);
                path.isLoop = loop == "1";
                list.m_ClipPaths.push_back(std::move(path));
            }
        }
        else
            throw std::invalid_argument("unknown AnimationClipList setting " + key);
    }
}

using Ostrel::TemplateComponents;
using namespace TarlinAnimation;

// "points": entries "name:node:x,y,z:x,y,z" (the node by its path in the
// template, the offset, the rotation in degrees) joined by "|".
void ConfigureHangPoints(Ostrel::Component& component, const TemplateComponents::Properties& properties,
                         const Ostrel::TemplateContext& context)
{
    auto& list = static_cast<OstrelAssist::HangPointList&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key != "points")
            throw std::invalid_argument("unknown HangPointList setting " + key);
        // Points are split at '|' because the comma is taken by the vectors and the colon by the
        // fields.
        std::istringstream entries(value);
        for (std::string entry; std::getline(entries, entry, '|');)
        {
            std::istringstream fields(entry);
            std::string node;
            std::string offset;
            std::string rotation;
            // Each point gets its own object, which joins the list only after its node and both
            // vectors have been read. An exception on the way therefore leaves no half-filled
            // point behind.
            auto info = std::make_shared<OstrelAssist::HangPointInfo>();
            // "hand:Root/Arm:0,1,0:0,90,0" gives the name hand, the node Root/Arm, the offset
            // 0,1,0 and the rotation 0,90,0. Fewer than four fields, or nothing after the last
            // colon, is refused.
            if (!std::getline(fields, info->name, ':') || !std::getline(fields, node, ':') ||
                !std::getline(fields, offset, ':') || !std::getline(fields, rotation))
                throw std::invalid_argument("bad HangPointList point " + entry);
            info->hangObj = context.Object(key, node);
            info->offset = TemplateComponents::ToVector3(key, offset);
            info->rotation = TemplateComponents::ToVector3(key, rotation);
            list.m_hangPoints.push_back(std::move(info));
        }
    }
}

// "prefab": an object template by name. The template being instantiated is
// the component's own, for the refusal of a template nesting itself.
void ConfigureNestedPrefab(Ostrel::Component& component, const TemplateComponents::Properties& properties,
                           const Ostrel::TemplateContext& context)
{
    auto& nested = static_cast<OstrelAssist::NestedPrefab&>(component);
    // Set before the loop, so the owner is known when SetPrefab runs, and is set even if the
    // template gives no prefab.
    nested.SetOwnerTemplate(context.Source());
    for (const auto& [key, value] : properties)
    {
        if (key != "prefab")
            throw std::invalid_argument("unknown NestedPrefab setting " + key);
        // The downcast relies on AssetNamed returning an asset of the kind asked for, so the kind
        // and the cast type must be changed together.
        nested.SetPrefab(static_cast<Ostrel::ObjectTemplate*>(
            context.AssetNamed(key, value, Ostrel::AssetKind::ObjectTemplate)));
    }
}

// This function takes no context because the text is stored as written and nothing in it is looked
// up. Register is given functions of both shapes.
void ConfigureHelpPath(Ostrel::Component& component, const TemplateComponents::Properties& properties)
{
    for (const auto& [key, value] : properties)
    {
        if (key != "path")
            throw std::invalid_argument("unknown HelpPath setting " + key);
        static_cast<OstrelAssist::HelpPath&>(component).path = value;
    }
}

// An option of the tween's data; false for another key.
bool ApplyTweenOption(Core::TarlinTweenOptions& o, const std::string& key, const std::string& value)
{
    // A key that matches nothing leaves the options untouched, so the caller can offer it
    // elsewhere. EaseType, DriveType and UpdaterTypeEnum are cast straight from their numbers, so
    // renumbering those enumerators changes the meaning of existing templates.
    if (key == "DelayTime")
        o.DelayTime = TemplateComponents::ToFloat(key, value);
    else if (key == "Duration")
        o.Duration = TemplateComponents::ToFloat(key, value);
    else if (key == "IsBack")
        o.IsBack = TemplateComponents::ToBool(key, value);
    else if (key == "IsLoop")
        o.IsLoop = TemplateComponents::ToBool(key, value);
    else if (key == "IsReversal")
        o.IsReversal = TemplateComponents::ToBool(key, value);
    else if (key == "LoopCount")
        o.LoopCount = TemplateComponents::ToInt(key, value);
    else if (key == "IsCustomEase")
        o.IsCustomEase = TemplateComponents::ToBool(key, value);
    else if (key == "EaseType")
        o.EaseType = static_cast<Core::TarlinEaseMethod>(TemplateComponents::ToInt(key, value));
    else if (key == "DriveType")
        o.DriveType = static_cast<Core::DriveEnum>(TemplateComponents::ToInt(key, value));
    else if (key == "UpdaterTypeEnum")
        o.UpdaterTypeEnum = static_cast<Core::UpdaterTypeEnum>(TemplateComponents::ToInt(key, value));
    else
        return false;
    return true;
}

// A setting of every tween component; false for another key.
bool ApplyTweenComponent(TarlinAnimationComponent& c, const std::string& key, const std::string& value)
{
    // Works like ApplyTweenOption, but for fields of the component itself instead of its data
    // object. CompleteAction is again an enumerator's number.
    if (key == "IsAutoPlay")
        c.IsAutoPlay = TemplateComponents::ToBool(key, value);
    else if (key == "AutoStartValue")
        c.AutoStartValue = TemplateComponents::ToBool(key, value);
    else if (key == "CompleteAction")
        c.CompleteAction = static_cast<PlayEndAction>(TemplateComponents::ToInt(key, value));
    else
        return false;
    return true;
}

// The unnamed pointer is never read. Its type alone picks the overload, since C++ cannot overload
// on the return type, and callers pass a null pointer of the value type they want.
float ReadValue(const std::string& key, const std::string& value, float*)
{
    return TemplateComponents::ToFloat(key, value);
}
Ostrel::Vector3 ReadValue(const std::string& key, const std::string& value, Ostrel::Vector3*)
{
    return TemplateComponents::ToVector3(key, value);
}
// "r,g,b,a".
Ostrel::Color ReadValue(const std::string& key, const std::string& value, Ostrel::Color*)
{
    // The last comma parts alpha from the rest. In "0.2,0.4,0.6,1" it is at index 11, so
    // "0.2,0.4,0.6" is read as a vector and "1" as alpha.
    const std::size_t last = value.rfind(',');
    // Only text without any comma is refused here. Whether the part before the last comma holds
    // three numbers is left to ToVector3.
    if (last == std::string::npos)
        throw std::invalid_argument("the setting " + key + " is no colour r,g,b,a");
    const Ostrel::Vector3 rgb = TemplateComponents::ToVector3(key, value.substr(0, last));
    return {rgb.x, rgb.y, rgb.z, TemplateComponents::ToFloat(key, value.substr(last + 1))};
}

// The settings every component of type C takes (the data's options, its
// StartValue and EndValue, the component's own three), then extra's.
template <class C, class Extra>
void ConfigureTween(Ostrel::Component& component, const TemplateComponents::Properties& properties,
                    Extra extra)
{
    // C must be the class this instance is registered for, as the cast is unchecked.
    auto& tween = static_cast<C&>(component);
    // The data object must exist before configuration, as it is dereferenced at once. The type of
    // its StartValue becomes T, which selects the matching ReadValue for both ends of the tween.
    auto& data = *tween.TarlinAnimationData;
    using T = std::remove_cvref_t<decltype(data.StartValue)>;
    for (const auto& [key, value] : properties)
    {
        // The first taker wins: the || stops once the options accept a key, and extra never sees a
        // key the shared functions know. A class setting with the name of a shared one would
        // therefore have no effect.
        if (ApplyTweenOption(data, key, value) || ApplyTweenComponent(tween, key, value))
            continue;
        if (key == "StartValue")
            data.StartValue = ReadValue(key, value, static_cast<T*>(nullptr));
        else if (key == "EndValue")
            data.EndValue = ReadValue(key, value, static_cast<T*>(nullptr));
        else if (!extra(tween, key, value))
            throw std::invalid_argument("unknown tween setting " + key);
    }
}

// Adds the position tween's own settings to the shared ones. The Bezier points are stored whether
// or not IsBezier is set, so the order of the properties does not matter.
void ConfigurePosition(Ostrel::Component& component, const TemplateComponents::Properties& properties)
{
    ConfigureTween<TarlinAnimation_Position>(
        component, properties,
        [](TarlinAnimation_Position& p, const std::string& key, const std::string& value)
        {
            if (key == "IsLocal")
                p.IsLocal = TemplateComponents::ToBool(key, value);
            else if (key == "IsRectPosition")
                p.IsRectPosition = TemplateComponents::ToBool(key, value);
            else if (key == "IsBezier")
                p.IsBezier = TemplateComponents::ToBool(key, value);
            else if (key == "BezierP1")
                p.BezierP1 = TemplateComponents::ToVector3(key, value);
            else if (key == "BezierP2")
                p.BezierP2 = TemplateComponents::ToVector3(key, value);
            else
                return false;
            return true;
        });
}

void ConfigureScale(Ostrel::Component& component, const TemplateComponents::Properties& properties)
{
    // The callback runs after the shared keys have been ruled out. Its false makes ConfigureTween
    // throw, so it must return true for a key it has used.
    ConfigureTween<TarlinAnimation_Scale>(
        component, properties,
        [](TarlinAnimation_Scale& s, const std::string& key, const std::string& value)
        {
            if (key != "IsSizeDelta")
                return false;
            s.IsSizeDelta = TemplateComponents::ToBool(key, value);
            return true;
        });
}

void ConfigureRotation(Ostrel::Component& component, const TemplateComponents::Properties& properties)
{
    // IsLocal is handled here and in the position callback, not in ApplyTweenComponent, because
    // the shared function only sees the base component type.
    ConfigureTween<TarlinAnimation_Rotation>(
        component, properties,
        [](TarlinAnimation_Rotation& r, const std::string& key, const std::string& value)
        {
            if (key != "IsLocal")
                return false;
            r.IsLocal = TemplateComponents::ToBool(key, value);
            return true;
        });
}

// For tween classes with no settings of their own: the callback refuses every key, so anything
// beyond the shared settings throws. The colour and canvas alpha tweens still read different value
// formats, because ConfigureTween takes T from their data.
template <class C>
void ConfigurePlain(Ostrel::Component& component, const TemplateComponents::Properties& properties)
{
    ConfigureTween<C>(component, properties,
                      [](C&, const std::string&, const std::string&) { return false; });
}

} // namespace

// In each call the type and the function must belong together, because the functions cast without
// a check. The string is the name a template uses, so renaming a C++ class need not change it,
// while changing the string breaks templates that use it.
void RegisterAnimTemplateComponents()
{
    Ostrel::TemplateComponents::Register("AnimationClipList",
                                         Ostrel::ComponentType::Of<OstrelAssist::AnimationClipList>(),
                                         &ConfigureClipList);
    // Registered without a function, as this class has no settings to apply.
    Ostrel::TemplateComponents::Register("AnimationEventTrigger",
                                         Ostrel::ComponentType::Of<OstrelAssist::AnimationEventTrigger>());
    Ostrel::TemplateComponents::Register("AnimationSoundHandler",
                                         Ostrel::ComponentType::Of<OstrelAssist::AnimationSoundHandler>());
    TemplateComponents::Register("TarlinAnimation_Position",
                                 Ostrel::ComponentType::Of<TarlinAnimation_Position>(), &ConfigurePosition);
    TemplateComponents::Register("TarlinAnimation_Scale", Ostrel::ComponentType::Of<TarlinAnimation_Scale>(),
                                 &ConfigureScale);
    TemplateComponents::Register("TarlinAnimation_Rotation",
                                 Ostrel::ComponentType::Of<TarlinAnimation_Rotation>(), &ConfigureRotation);
    // Each plain tween needs its own instance of ConfigurePlain, since the class is fixed in the
    // cast at compile time.
    TemplateComponents::Register("TarlinAnimation_Color", Ostrel::ComponentType::Of<TarlinAnimation_Color>(),
                                 &ConfigurePlain<TarlinAnimation_Color>);
    TemplateComponents::Register("TarlinAnimation_CanvasAlpha",
                                 Ostrel::ComponentType::Of<TarlinAnimation_CanvasAlpha>(),
                                 &ConfigurePlain<TarlinAnimation_CanvasAlpha>);
    Ostrel::TemplateComponents::Register("LitAnimator", Ostrel::ComponentType::Of<LitAnimator>(),
                                         &ConfigureLitAnimator);
    TemplateComponents::Register("HangPointList", Ostrel::ComponentType::Of<OstrelAssist::HangPointList>(),
                                 &ConfigureHangPoints);
    TemplateComponents::Register("NestedPrefab", Ostrel::ComponentType::Of<OstrelAssist::NestedPrefab>(),
                                 &ConfigureNestedPrefab);
    TemplateComponents::Register("HelpPath", Ostrel::ComponentType::Of<OstrelAssist::HelpPath>(),
                                 &ConfigureHelpPath);
    RegisterSpringTemplateComponents();
    RegisterPostEffectTemplateComponents();
}
