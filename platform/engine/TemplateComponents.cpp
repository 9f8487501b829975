// The registry of component classes for object templates, the engine's own
// template settings and the lookups that settings naming nodes use.
#include "platform/engine/TemplateComponents.h"

#include "platform/engine/Animation.h"
#include "platform/engine/Animator.h"
#include "platform/engine/AnimatorSettings.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/AssetStore.h"
#include "platform/engine/Collider.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/MeshFilter.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/TrailRenderer.h"

#include <charconv>
#include <stdexcept>

namespace Ostrel
{

namespace
{

// Turns the text settings of object templates into configured components. Add finds a type name in
// the registry and creates the component; Apply passes its settings to the configure function of
// the same entry, which parses values with the To helpers and finds nodes and assets through
// TemplateContext. A component that another's settings name must already be on its node when Apply
// runs, or the lookup throws. Bad values raise std::invalid_argument, which Apply logs and
// absorbs, while unresolved references raise TemplateReferenceError, which it passes on.
void ConfigureBox(Component& component, const TemplateComponents::Properties& properties);
void ConfigureMeshCollider(Component& component, const TemplateComponents::Properties& properties,
                           const TemplateContext& context);
void ConfigureMeshFilter(Component& component, const TemplateComponents::Properties& properties,
                         const TemplateContext& context);
void ConfigureMeshRenderer(Component& component, const TemplateComponents::Properties& properties,
                           const TemplateContext& context);
void ConfigureAnimation(Component& component, const TemplateComponents::Properties& properties,
                        const TemplateContext& context);

// Empty pieces are kept for the callers to judge: "a,,b" gives three entries and "a," gives two.
// Empty text gives no entries at all, so an empty setting means an empty list.
std::vector<std::string> SplitPaths(const std::string& paths)
{
    std::vector<std::string> result;
    if (paths.empty())
        return result;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t comma = paths.find(',', start);
        // For the last piece comma is npos, and npos - start still exceeds what is left, so substr
        // takes the rest of the text.
        result.push_back(paths.substr(start, comma - start));
        if (comma == std::string::npos)
            return result;
        start = comma + 1;
    }
}

} // namespace

// An empty path means no reference and gives null; a path that matches nothing throws. Callers
// must handle the null.
SceneObject* TemplateContext::Object(const std::string& key, const std::string& path) const
{
    if (path.empty())
        return nullptr;
    // The node stored under the empty key is written as ".", since an empty path already means
    // none.
    const auto found = m_nodes.find(path == "." ? std::string() : path);
    if (found == m_nodes.end())
        throw TemplateReferenceError("setting " + key + " names no node of the template: " + path);
    return found->second;
}

// Null comes back only for an empty path. A node that exists but lacks the component throws, so a
// wrong reference is not mistaken for an unset one.
Component* TemplateContext::ComponentAt(const std::string& key, const std::string& path,
                                        const ComponentType& type) const
{
    SceneObject* obj = Object(key, path);
    if (obj == nullptr)
        return nullptr;
    Component* found = obj->GetComponent(type);
    if (found == nullptr)
        throw TemplateReferenceError("setting " + key +
                                     " names a node without the component it needs: " + path);
    return found;
}

std::vector<SceneObject*> TemplateContext::Objects(const std::string& key, const std::string& paths) const
{
    std::vector<SceneObject*> result;
    for (const std::string& path : SplitPaths(paths))
    {
        // Object would turn an empty path into null; refusing it here keeps nulls out of the list.
        // "a,,b" therefore throws, while wholly empty text returns an empty list.
        if (path.empty())
            throw TemplateReferenceError("setting " + key + " has an empty path in its list: " + paths);
        result.push_back(Object(key, path));
    }
    return result;
}

std::vector<Component*> TemplateContext::ComponentsAt(const std::string& key, const std::string& paths,
                                                      const ComponentType& type) const
{
    std::vector<Component*> result;
    for (const std::string& path : SplitPaths(paths))
    {
        // The same rule as in Objects: ComponentAt answers null for an empty path, and the result
        // must hold no nulls.
        if (path.empty())
            throw TemplateReferenceError("setting " + key + " has an empty path in its list: " + paths);
        result.push_back(ComponentAt(key, path, type));
    }
    return result;
}

// Never returns null: a name found neither in the template's source nor in the store throws. The
// configure functions cast the result by the kind they asked for, so kind and cast must be changed
// together.
Asset* TemplateContext::AssetNamed(const std::string& key, const std::string& name, AssetKind kind) const
{
    // What the template holds since its bundle was unloaded comes first.
    Asset* found = m_source != nullptr ? m_source->KeptAsset(kind, name) : nullptr;
    if (found == nullptr)
        found = AssetStore::Instance().FindLoaded(kind, name, m_ownBundle);
    if (found == nullptr)
        throw TemplateReferenceError("setting " + key + " names no loaded asset: " + name);
    return found;
}

// The map is built at first use, so a Register call made during static initialisation finds it
// ready. std::less<> allows lookup by string_view without building a string. The three pointers in
// an Entry are the plain, in-tree and typed configure functions, of which each entry here sets
// one.
std::map<std::string, TemplateComponents::Entry, std::less<>>& TemplateComponents::Entries()
{
    // The engine's own classes are known from the start.
    static std::map<std::string, Entry, std::less<>> s_entries{
        {"Animator", Entry{&ComponentType::Of<Animator>(), nullptr, &ConfigureAnimator, nullptr}},
        {"BoxCollider", Entry{&ComponentType::Of<BoxCollider>(), &ConfigureBox, nullptr, nullptr}},
        {"MeshCollider", Entry{&ComponentType::Of<MeshCollider>(), nullptr, &ConfigureMeshCollider, nullptr}},
        {"MeshFilter", Entry{&ComponentType::Of<MeshFilter>(), nullptr, &ConfigureMeshFilter, nullptr}},
        {"MeshRenderer", Entry{&ComponentType::Of<MeshRenderer>(), nullptr, &ConfigureMeshRenderer, nullptr}},
        {"Animation", Entry{&ComponentType::Of<Animation>(), nullptr, &ConfigureAnimation, nullptr}},
        {"ParticleSystem",
         Entry{&ComponentType::Of<ParticleSystem>(), &ParticleSystem::Configure, nullptr, nullptr}},
        {"TrailRenderer",
         Entry{&ComponentType::Of<TrailRenderer>(), nullptr, &TrailRenderer::Configure, nullptr}},
    };
    return s_entries;
}

// Registering a name again replaces its entry, the engine's own classes included. The entry keeps
// the address of type, so that object must outlive the registry's use.
void TemplateComponents::Register(std::string typeName, const ComponentType& type, Configure configure)
{
    Entries()[std::move(typeName)] = Entry{&type, configure, nullptr, nullptr};
}

// For settings that refer to nodes or assets: the function also receives the TemplateContext to
// look them up.
void TemplateComponents::Register(std::string typeName, const ComponentType& type, ConfigureInTree configure)
{
    Entries()[std::move(typeName)] = Entry{&type, nullptr, configure, nullptr};
}

// For classes that read more than text properties: the function receives the whole
// TemplateComponent, and Apply leaves all checking of its settings to it.
void TemplateComponents::Register(std::string typeName, const ComponentType& type, ConfigureTyped configure)
{
    Entries()[std::move(typeName)] = Entry{&type, nullptr, nullptr, configure};
}

// RectLayoutTransform has no entry of its own, as Add and Apply handle it by name, so this answers
// false for it unless someone registers it.
bool TemplateComponents::IsRegistered(std::string_view typeName)
{
    return Entries().find(typeName) != Entries().end();
}

namespace
{

// Splits at the first comma only. For "1,2,3" the second part is "2,3", which ToFloat refuses, so
// surplus numbers are an error too.
Vector2 ToVector2(const std::string& key, const std::string& value)
{
    const std::size_t comma = value.find(',');
    if (comma == std::string::npos)
        throw std::invalid_argument("template setting " + key + " is not x,y: " + value);
    return {TemplateComponents::ToFloat(key, value.substr(0, comma)),
            TemplateComponents::ToFloat(key, value.substr(comma + 1))};
}

// isTrigger and enabled, common to both colliders; false for another key.
bool ConfigureCollider(Collider& collider, const std::string& key, const std::string& value)
{
    if (key == "isTrigger")
        collider.SetIsTrigger(TemplateComponents::ToBool(key, value));
    else if (key == "enabled")
        collider.SetEnabled(TemplateComponents::ToBool(key, value));
    else
        return false;
    return true;
}

// A box's center and size ("x,y,z"), isTrigger and enabled.
void ConfigureBox(Component& component, const TemplateComponents::Properties& properties)
{
    auto& box = static_cast<BoxCollider&>(component);
    for (const auto& [key, value] : properties)
    {
        // The box's own keys are tried first, then those shared by colliders; a key that neither
        // takes ends the loop, leaving later settings unread.
        if (key == "center")
            box.SetCenter(TemplateComponents::ToVector3(key, value));
        else if (key == "size")
            box.SetSize(TemplateComponents::ToVector3(key, value));
        else if (!ConfigureCollider(box, key, value))
            throw std::invalid_argument("unknown BoxCollider setting " + key);
    }
}

Mesh* MeshNamed(const TemplateContext& context, const std::string& key, const std::string& value)
{
    // The cast relies on the lookup having been made with AssetKind::Mesh.
    return static_cast<Mesh*>(context.AssetNamed(key, value, AssetKind::Mesh));
}

void ConfigureMeshCollider(Component& component, const TemplateComponents::Properties& properties,
                           const TemplateContext& context)
{
    auto& collider = static_cast<MeshCollider&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "sharedMesh")
            collider.SetSharedMesh(MeshNamed(context, key, value));
        else if (!ConfigureCollider(collider, key, value))
            throw std::invalid_argument("unknown MeshCollider setting " + key);
    }
}

void ConfigureMeshFilter(Component& component, const TemplateComponents::Properties& properties,
                         const TemplateContext& context)
{
    auto& filter = static_cast<MeshFilter&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key != "sharedMesh")
            throw std::invalid_argument("unknown MeshFilter setting " + key);
        filter.SetSharedMesh(MeshNamed(context, key, value));
    }
}

void ConfigureAnimation(Component& component, const TemplateComponents::Properties& properties,
                        const TemplateContext& context)
{
    auto& animation = static_cast<Animation&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key != "clips")
            throw std::invalid_argument("unknown Animation setting " + key);
        // Clip names use the same comma syntax as path lists: "walk,run" adds two clips in that
        // order, an empty value adds none, and a name containing a comma cannot be written.
        for (const std::string& name : SplitPaths(value))
            animation.AddClip(
                static_cast<AnimationClip*>(context.AssetNamed(key, name, AssetKind::AnimationClip)));
    }
}

void ConfigureMeshRenderer(Component& component, const TemplateComponents::Properties& properties,
                           const TemplateContext& context)
{
    auto& renderer = static_cast<MeshRenderer&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "sharedMaterial")
            renderer.SetSharedMaterial(
                static_cast<Material*>(context.AssetNamed(key, value, AssetKind::Material)));
        else if (key == "enabled")
            renderer.SetEnabled(TemplateComponents::ToBool(key, value));
        else
            throw std::invalid_argument("unknown MeshRenderer setting " + key);
    }
}

void ConfigureRect(RectLayoutTransform& rect, const TemplateComponents::Properties& properties)
{
    for (const auto& [key, value] : properties)
    {
        // Parsed before the key is known, because each key here takes an x,y pair. A malformed
        // value is thus reported ahead of an unknown key.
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
    // The object's transform exists already, so it is returned instead of a new component. Whether
    // it really is a RectLayoutTransform is checked in Apply.
    if (component.type == "RectLayoutTransform")
        return obj.GetTransform();
    const auto found = Entries().find(component.type);
    // Unknown names and types that cannot be created end alike, with a warning and null. Apply
    // takes a reference, so the caller has to test for null before calling it.
    if (found == Entries().end() || !found->second.type->CanCreate())
    {
        EngineLog::LogWarning("The component type " + component.type + " of template " +
                              std::string(templateName) + " is missing");
        return nullptr;
    }
    return obj.AddComponent(*found->second.type);
}

void TemplateComponents::Apply(Component& made, const TemplateComponent& component,
                               const TemplateContext& context, std::string_view templateName)
{
    // Throws inside this block have two outcomes: an invalid_argument costs only the remaining
    // settings of this component, while a reference error reaches the caller.
    try
    {
        if (component.type == "RectLayoutTransform")
        {
            // Add returns whatever transform the object has, so a plain one can arrive here and
            // must be recognised before the cast is used.
            auto* rect = dynamic_cast<RectLayoutTransform*>(&made);
            if (rect == nullptr)
                throw std::invalid_argument("RectLayoutTransform settings on a plain transform");
            ConfigureRect(*rect, component.properties);
            return;
        }
        const auto found = Entries().find(component.type);
        if (found == Entries().end())
            return;
        // Returns before the check for typed settings further down, which applies only to
        // functions that see text properties alone.
        if (found->second.configureTyped != nullptr)
        {
            found->second.configureTyped(made, component, context);
            return;
        }
        if (found->second.configure != nullptr)
            found->second.configure(made, component.properties);
        else if (found->second.configureInTree != nullptr)
            found->second.configureInTree(made, component.properties, context);
        // Tested after the text settings were applied, so those remain in force even though the
        // error is logged.
        if (component.HasTypedSettings())
            throw std::invalid_argument(component.type + " takes no curve, gradient or point list settings");
    }
    catch (const std::invalid_argument& e)
    {
        // The component keeps the settings read before the bad one.
        EngineLog::LogError("template " + std::string(templateName) + ": " + e.what());
    }
    catch (const TemplateReferenceError& e)
    {
        // The type name goes in front of the message, giving for example "MeshFilter setting
        // sharedMesh names no loaded asset: Rock".
        throw TemplateReferenceError(component.type + " " + e.what());
    }
}

// Only these four spellings count, in lower case: "True" or an empty value throws instead of
// reading as false.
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
    // from_chars stops at the first character it cannot use, so the end is compared too: "1.5m" is
    // refused, as are empty text, a leading space and a value out of range. It ignores the locale,
    // so the decimal sign is always a point.
    if (error != std::errc() || end != value.data() + value.size())
        throw std::invalid_argument("template setting " + key + " is not a number: " + value);
    return result;
}

int TemplateComponents::ToInt(const std::string& key, const std::string& value)
{
    int result = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), result);
    // "3.0" stops at the point and is refused, not cut to 3; a number too large for int is refused
    // as well.
    if (error != std::errc() || end != value.data() + value.size())
        throw std::invalid_argument("template setting " + key + " is not an integer: " + value);
    return result;
}

Vector3 TemplateComponents::ToVector3(const std::string& key, const std::string& value)
{
    const std::size_t first = value.find(',');
    // A missing first comma is carried over as npos, so the single test below catches both cases.
    const std::size_t second = first == std::string::npos ? first : value.find(',', first + 1);
    if (second == std::string::npos)
        throw std::invalid_argument("template setting " + key + " is not x,y,z: " + value);
    // In "1,2,3" the commas are at 1 and 3, so the middle part starts at 2 and is 3 - 1 - 1 = 1
    // character long. A fourth number stays in the last part and fails in ToFloat.
    return {ToFloat(key, value.substr(0, first)), ToFloat(key, value.substr(first + 1, second - first - 1)),
            ToFloat(key, value.substr(second + 1))};
}

} // namespace Ostrel
