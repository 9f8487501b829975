// Reading an animator's template settings into a new controller.
#include "platform/engine/AnimatorSettings.h"

#include "platform/engine/Animator.h"
#include "platform/engine/AnimatorController.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace Ostrel
{

namespace
{

// Turns the text settings of an animator template into a new controller and hands it to the
// animator. ConfigureAnimator walks the properties once, cutting list values at ";" and passing
// each entry to ReadParameter or ReadState, which cut it again at ":" or "," and check the field
// count before using any field. Parameters and layers gather in local vectors, so the keys may
// come in any order. Malformed entries, unknown parameter types and unknown keys end the reading
// with std::invalid_argument.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    // Without this, find would miss and the loop would return one empty part. An empty list value
    // thus gives no entries, while "a;;b" gives "a", "" and "b", and "a;" ends with an empty part
    // that the entry readers reject.
    if (text.empty())
        return parts;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

AnimatorControllerParameter ReadParameter(const std::string& key, const std::string& entry)
{
    const std::vector<std::string> fields = Split(entry, ':');
    // "Rate:Float:1.5" gives three fields and "Rate:Float" two. A further colon makes four and is
    // refused, so a default cannot contain one.
    if (fields.size() < 2 || fields.size() > 3 || fields[0].empty())
        throw std::invalid_argument("template setting " + key + " is not name:Type[:default]: " + entry);
    AnimatorControllerParameter p;
    p.name = fields[0];
    const std::string& type = fields[1];
    const std::string value = fields.size() == 3 ? fields[2] : std::string();
    if (type == "Float")
    {
        p.type = AnimatorControllerParameterType::Float;
        // "Rate:Float" and "Rate:Float:" both end here with an empty value and get 0; ToFloat sees
        // only text that is there.
        p.defaultFloat = value.empty() ? 0.0f : TemplateComponents::ToFloat(key, value);
    }
    else if (type == "Int")
    {
        p.type = AnimatorControllerParameterType::Int;
        p.defaultInt = value.empty() ? 0 : TemplateComponents::ToInt(key, value);
    }
    else if (type == "Bool" || type == "Trigger")
    {
        p.type =
            type == "Bool" ? AnimatorControllerParameterType::Bool : AnimatorControllerParameterType::Trigger;
        // The test for empty comes first, so a missing default means false and never reaches
        // ToBool.
        p.defaultBool = !value.empty() && TemplateComponents::ToBool(key, value);
    }
    else
    {
        throw std::invalid_argument("template setting " + key + " has an unknown parameter type: " + type);
    }
    return p;
}

void ReadState(const std::string& key, const std::string& entry, const TemplateContext& context,
               std::vector<AnimatorLayerDefinition>& layers)
{
    const std::vector<std::string> fields = Split(entry, ',');
    // Layer and state name must not be empty, but the tag may be. The lower bound of six makes
    // fields[2] to fields[5] valid below.
    if (fields.size() < 6 || fields.size() > 8 || fields[0].empty() || fields[1].empty())
        throw std::invalid_argument(
            "template setting " + key +
            " is not layer,name,tag,length,loop,speed[,clip[,speedParameter]]: " + entry);
    AnimatorStateDefinition state;
    state.name = fields[1];
    state.tag = fields[2];
    state.length = TemplateComponents::ToFloat(key, fields[3]);
    state.loop = TemplateComponents::ToBool(key, fields[4]);
    state.speed = TemplateComponents::ToFloat(key, fields[5]);
    // An empty seventh field means no clip, which lets an entry name a speed parameter without
    // one: "...,speed,,Rate" has eight fields with fields[6] empty.
    if (fields.size() > 6 && !fields[6].empty())
        state.clip =
            static_cast<AnimationClip*>(context.AssetNamed(key, fields[6], AssetKind::AnimationClip));
    if (fields.size() > 7)
        state.speedParameter = fields[7];
    AnimatorLayerDefinition* layer = nullptr;
    for (AnimatorLayerDefinition& l : layers)
    {
        if (l.name == fields[0])
            layer = &l;
    }
    if (layer == nullptr)
    {
        // Appending only after the search has failed keeps layer names unique. The pointer is
        // taken after push_back, because growing the vector may move the layers.
        layers.push_back(AnimatorLayerDefinition{fields[0], 1.0f, {}});
        layer = &layers.back();
    }
    layer->states.push_back(std::move(state));
}

} // namespace

void ConfigureAnimator(Component& component, const TemplateComponents::Properties& properties,
                       const TemplateContext& context)
{
    // The cast is unchecked: the caller must pass a component that really is an Animator.
    auto& animator = static_cast<Animator&>(component);
    std::string name;
    std::vector<AnimatorControllerParameter> parameters;
    std::vector<AnimatorLayerDefinition> layers;
    // Set by the presence of a controller key, even with an empty value. A template with just
    // "speed" or "enabled" leaves the animator's controller as it was.
    bool hasController = false;
    for (const auto& [key, value] : properties)
    {
        if (key == "controller")
        {
            name = value;
            hasController = true;
        }
        else if (key == "parameters")
        {
            for (const std::string& entry : Split(value, ';'))
                parameters.push_back(ReadParameter(key, entry));
            hasController = true;
        }
        else if (key == "states")
        {
            for (const std::string& entry : Split(value, ';'))
                ReadState(key, entry, context, layers);
            hasController = true;
        }
        else if (key == "speed")
            animator.SetSpeed(TemplateComponents::ToFloat(key, value));
        else if (key == "enabled")
            animator.SetEnabled(TemplateComponents::ToBool(key, value));
        else
            throw std::invalid_argument("unknown Animator setting " + key);
    }
    if (hasController)
        animator.SetRuntimeAnimatorController(
            AnimatorController::Create(std::move(name), std::move(parameters), std::move(layers)));
}

} // namespace Ostrel
