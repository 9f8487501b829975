// TemplateComponents: the component classes that object templates may name,
// each under its type name with a function that applies the template's
// settings (texts by key) to a new component. The packages above the engine
// register their classes (the UI package does so in its Register); the
// engine's own are known from the start:
//   "Animator"      its controller, speed and enabled flag (AnimatorSettings.h)
//   "BoxCollider"   center and size as "x,y,z", isTrigger, enabled
//   "MeshCollider"  sharedMesh (a mesh's name), isTrigger, enabled
//   "MeshFilter"    sharedMesh (a mesh's name)
//   "MeshRenderer"  sharedMaterial (a material's name), enabled
//   "Animation"     clips (clip names joined by ","), a clip state each
//   "ParticleSystem", "TrailRenderer"  their headers give the settings
// A template naming an unregistered class gets a warning and no component.
// The type "RectLayoutTransform" sets the node's own layout rectangle:
// anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot as "x,y".
//
// A template is instantiated in two passes: every node and component is made
// first, then the settings are applied, so that a setting may name another
// node of the same template (TemplateContext). All of it happens before the
// tree wakes. Main thread only.
#pragma once

#include "platform/engine/AssetBundleFormat.h"
#include "platform/engine/Component.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Vector3.h"

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Ostrel
{

class Asset;
class AssetBundle;
class ObjectTemplate;
class SceneObject;

// A setting that names a node, a component or an asset that is not there.
// Unlike a setting that does not read, it fails the whole instantiation.
class TemplateReferenceError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What a setting may name while its template is instantiated: the
// template's nodes by their path inside the template ("Body/Mesh", "." the
// root), a component of a node by its class (the first one on the node), a
// list of either as paths joined by "," ("" the empty list), and assets of
// the loaded bundles by kind and name, the template's own bundle first. A
// single node or component given as "" is none. TemplateReferenceError,
// naming the setting's key, for a path or name that finds nothing.
class TemplateContext
{
public:
    TemplateContext(const std::map<std::string, SceneObject*>& nodes, const AssetBundle* ownBundle,
                    const ObjectTemplate* source = nullptr)
        : m_nodes(nodes), m_ownBundle(ownBundle), m_source(source)
    {
    }

    SceneObject* Object(const std::string& key, const std::string& path) const;
    Component* ComponentAt(const std::string& key, const std::string& path, const ComponentType& type) const;
    std::vector<SceneObject*> Objects(const std::string& key, const std::string& paths) const;
    std::vector<Component*> ComponentsAt(const std::string& key, const std::string& paths,
                                         const ComponentType& type) const;
    Asset* AssetNamed(const std::string& key, const std::string& name, AssetKind kind) const;
    // The template being instantiated (null for a tree made another way).
    const ObjectTemplate* Source() const { return m_source; }

    template <class T> T* ComponentAt(const std::string& key, const std::string& path) const
    {
        return static_cast<T*>(ComponentAt(key, path, ComponentType::Of<T>()));
    }
    template <class T> std::vector<T*> ComponentsAt(const std::string& key, const std::string& paths) const
    {
        std::vector<T*> result;
        for (Component* found : ComponentsAt(key, paths, ComponentType::Of<T>()))
            result.push_back(static_cast<T*>(found));
        return result;
    }

private:
    const std::map<std::string, SceneObject*>& m_nodes;
    const AssetBundle* m_ownBundle;
    const ObjectTemplate* m_source;
};

class TemplateComponents
{
public:
    using Properties = std::vector<std::pair<std::string, std::string>>;
    using Configure = void (*)(Component& component, const Properties& properties);
    // For classes whose settings name nodes of the template or assets.
    using ConfigureInTree = void (*)(Component& component, const Properties& properties,
                                     const TemplateContext& context);
    // For classes that also take typed settings (curves, gradients, point
    // lists): the whole component record.
    using ConfigureTyped = void (*)(Component& component, const TemplateComponent& settings,
                                    const TemplateContext& context);

    // Registering a name again replaces its entry.
    static void Register(std::string typeName, const ComponentType& type, Configure configure = nullptr);
    static void Register(std::string typeName, const ComponentType& type, ConfigureInTree configure);
    static void Register(std::string typeName, const ComponentType& type, ConfigureTyped configure);
    static bool IsRegistered(std::string_view typeName);
    // The first pass: adds the component to obj without its settings (for
    // "RectLayoutTransform", returns obj's transform); null (after a warning
    // naming the template) for an unknown type.
    static Component* Add(SceneObject& obj, const TemplateComponent& component,
                          std::string_view templateName);
    // The second pass: applies the settings to what Add returned. A setting
    // that does not read is logged as an error and the rest are not applied
    // (typed settings for a class that takes none are such a setting);
    // TemplateReferenceError (naming the class) passes through.
    static void Apply(Component& made, const TemplateComponent& component, const TemplateContext& context,
                      std::string_view templateName);

    // Reads of setting texts: "1"/"true" and "0"/"false"; a decimal number.
    // std::invalid_argument naming the key for another text.
    static bool ToBool(const std::string& key, const std::string& value);
    static float ToFloat(const std::string& key, const std::string& value);
    static int ToInt(const std::string& key, const std::string& value);
    // "x,y,z" of three numbers.
    static Vector3 ToVector3(const std::string& key, const std::string& value);

private:
    struct Entry
    {
        const ComponentType* type;
        Configure configure;
        ConfigureInTree configureInTree;
        ConfigureTyped configureTyped;
    };
    static std::map<std::string, Entry, std::less<>>& Entries();
};

} // namespace Ostrel
