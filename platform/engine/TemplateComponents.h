// TemplateComponents: the component classes that object templates may name,
// each under its type name with a function that applies the template's
// settings (texts by key) to a new component. The packages above the engine
// register their classes (the UI package does so in its Register); the
// engine's "BoxCollider" (center and size as "x,y,z", isTrigger, enabled) is
// known from the start. A template naming an unregistered class gets a
// warning and no component.
// The type "RectLayoutTransform" sets the node's own layout rectangle:
// anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot as "x,y".
// Main thread only.
#pragma once

#include "platform/engine/AssetBundleFormat.h"
#include "platform/engine/Component.h"
#include "platform/engine/ComponentType.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Ostrel
{

class SceneObject;

class TemplateComponents
{
public:
    using Properties = std::vector<std::pair<std::string, std::string>>;
    using Configure = void (*)(Component& component, const Properties& properties);

    // Registering a name again replaces its entry.
    static void Register(std::string typeName, const ComponentType& type, Configure configure = nullptr);
    static bool IsRegistered(std::string_view typeName);
    // Adds the component to obj and applies its settings; null (after a
    // warning naming the template) for an unknown type. A setting that does
    // not read is logged as an error and the rest are not applied.
    static Component* Add(SceneObject& obj, const TemplateComponent& component,
                          std::string_view templateName);

    // Reads of setting texts: "1"/"true" and "0"/"false"; a decimal number.
    // std::invalid_argument naming the key for another text.
    static bool ToBool(const std::string& key, const std::string& value);
    static float ToFloat(const std::string& key, const std::string& value);
    static int ToInt(const std::string& key, const std::string& value);

private:
    struct Entry
    {
        const ComponentType* type;
        Configure configure;
    };
    static std::map<std::string, Entry, std::less<>>& Entries();
};

} // namespace Ostrel
