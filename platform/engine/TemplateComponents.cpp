// The registry of component classes for object templates.
#include "platform/engine/TemplateComponents.h"

#include "platform/engine/Collider.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"

#include <charconv>
#include <stdexcept>

namespace Ostrel
{

namespace
{

void ConfigureBox(Component& component, const TemplateComponents::Properties& properties);

} // namespace

std::map<std::string, TemplateComponents::Entry, std::less<>>& TemplateComponents::Entries()
{
    // The engine's own classes are known from the start.
    static std::map<std::string, Entry, std::less<>> s_entries{
        {"BoxCollider", Entry{&ComponentType::Of<BoxCollider>(), &ConfigureBox}},
    };
    return s_entries;
}

void TemplateComponents::Register(std::string typeName, const ComponentType& type, Configure configure)
{
    Entries()[std::move(typeName)] = Entry{&type, configure};
}

bool TemplateComponents::IsRegistered(std::string_view typeName)
{
    return Entries().find(typeName) != Entries().end();
}

namespace
{

Vector2 ToVector2(const std::string& key, const std::string& value)
{
    const std::size_t comma = value.find(',');
    if (comma == std::string::npos)
        throw std::invalid_argument("template setting " + key + " is not x,y: " + value);
    return {TemplateComponents::ToFloat(key, value.substr(0, comma)),
            TemplateComponents::ToFloat(key, value.substr(comma + 1))};
}

Vector3 ToVector3(const std::string& key, const std::string& value)
{
    const std::size_t first = value.find(',');
    const std::size_t second = first == std::string::npos ? first : value.find(',', first + 1);
    if (second == std::string::npos)
        throw std::invalid_argument("template setting " + key + " is not x,y,z: " + value);
    return {TemplateComponents::ToFloat(key, value.substr(0, first)),
            TemplateComponents::ToFloat(key, value.substr(first + 1, second - first - 1)),
            TemplateComponents::ToFloat(key, value.substr(second + 1))};
}

// A box's center and size ("x,y,z"), isTrigger and enabled.
void ConfigureBox(Component& component, const TemplateComponents::Properties& properties)
{
    auto& box = static_cast<BoxCollider&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "center")
            box.SetCenter(ToVector3(key, value));
        else if (key == "size")
            box.SetSize(ToVector3(key, value));
        else if (key == "isTrigger")
            box.SetIsTrigger(TemplateComponents::ToBool(key, value));
        else if (key == "enabled")
            box.SetEnabled(TemplateComponents::ToBool(key, value));
        else
            throw std::invalid_argument("unknown BoxCollider setting " + key);
    }
}

void ConfigureRect(RectLayoutTransform& rect, const TemplateComponents::Properties& properties)
{
    for (const auto& [key, value] : properties)
    {
        const Vector2 v = ToVector2(key, value);
        if (key == "anchorMin")
            rect.SetAnchorMin(v);
        else if (key == "anchorMax")
            rect.SetAnchorMax(v);
        else if (key == "anchoredPosition")
            rect.SetAnchoredPosition(v);
        else if (key == "sizeDelta")
            rect.SetSizeDelta(v);
        else if (key == "pivot")
            rect.SetPivot(v);
        else
            throw std::invalid_argument("unknown RectLayoutTransform setting " + key);
    }
}

} // namespace

Component* TemplateComponents::Add(SceneObject& obj, const TemplateComponent& component,
                                   std::string_view templateName)
{
    if (component.type == "RectLayoutTransform")
    {
        auto* rect = dynamic_cast<RectLayoutTransform*>(obj.GetTransform());
        try
        {
            if (rect == nullptr)
                throw std::invalid_argument("RectLayoutTransform settings on a plain transform");
            ConfigureRect(*rect, component.properties);
        }
        catch (const std::invalid_argument& e)
        {
            EngineLog::LogError("template " + std::string(templateName) + ": " + e.what());
        }
        return rect;
    }
    const auto found = Entries().find(component.type);
    if (found == Entries().end() || !found->second.type->CanCreate())
    {
        EngineLog::LogWarning("The component type " + component.type + " of template " +
                              std::string(templateName) + " is missing");
        return nullptr;
    }
    Component* made = obj.AddComponent(*found->second.type);
    if (made == nullptr || found->second.configure == nullptr)
        return made;
    try
    {
        found->second.configure(*made, component.properties);
    }
    catch (const std::invalid_argument& e)
    {
        // The component keeps the settings read before the bad one.
        EngineLog::LogError("template " + std::string(templateName) + ": " + e.what());
    }
    return made;
}

bool TemplateComponents::ToBool(const std::string& key, const std::string& value)
{
    if (value == "1" || value == "true")
        return true;
    if (value == "0" || value == "false")
        return false;
    throw std::invalid_argument("template setting " + key + " is not a truth value: " + value);
}

float TemplateComponents::ToFloat(const std::string& key, const std::string& value)
{
    float result = 0.0f;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), result);
    if (error != std::errc() || end != value.data() + value.size())
        throw std::invalid_argument("template setting " + key + " is not a number: " + value);
    return result;
}

int TemplateComponents::ToInt(const std::string& key, const std::string& value)
{
    int result = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), result);
    if (error != std::errc() || end != value.data() + value.size())
        throw std::invalid_argument("template setting " + key + " is not an integer: " + value);
    return result;
}

} // namespace Ostrel
