// Reading the spring classes' template settings.
#include "anim/SpringTemplateSettings.h"

#include "anim/RandomWind.h"
#include "anim/SpringBone.h"
#include "anim/SpringCollider.h"
#include "anim/SpringManager.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/TemplateComponents.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using Ostrel::TemplateComponents;

// Turns the text settings of object templates into fields of the spring components. Registration
// ties a class name and component type to a Configure function, which walks the properties, picks
// the field by key and converts the value, or looks up other nodes through the context. A key that
// no branch knows throws, and the properties handled before it stay applied.
template <class T>
std::vector<Ostrel::Handle<T>> Handles(const Ostrel::TemplateContext& context, const std::string& key,
                                       const std::string& value)
{
    std::vector<Ostrel::Handle<T>> result;
    // The order that ComponentsAt gives is kept, which matters for springBones because the manager
    // steps its bones in list order.
    for (T* component : context.ComponentsAt<T>(key, value))
        result.emplace_back(component);
    return result;
}

[[noreturn]] void Unknown(const char* type, const std::string& key)
{
    // A key "speed" on the wind, for example, gives "unknown RandomWind setting speed".
    throw std::invalid_argument(std::string("unknown ") + type + " setting " + key);
}

void ConfigureBone(Ostrel::Component& component, const TemplateComponents::Properties& properties,
                   const Ostrel::TemplateContext& context)
{
    // The cast is unchecked and relies on the registration pairing this function with the
    // SpringBone type.
    auto& bone = static_cast<Brisa::SpringBone&>(component);
    for (const auto& [key, value] : properties)
    {
        // radius, stiffnessForce, dragForce and threshold have no branch of their own; they reach
        // FloatField at the end of the chain. A float added to its table is accepted here without
        // a change, while a field of another type needs a new branch.
        if (key == "child")
        {
            Ostrel::SceneObject* obj = context.Object(key, value);
            // Without a node the child is null, and the bone's Start takes the tip and the spring
            // length from child_offset instead. Start reads both only once, so a child set later
            // does not change the length.
            bone.child = obj != nullptr ? obj->GetTransform() : nullptr;
        }
        else if (key == "child_offset")
            bone.child_offset = TemplateComponents::ToVector3(key, value);
        else if (key == "boneAxis")
            bone.boneAxis = TemplateComponents::ToVector3(key, value);
        else if (key == "springForce")
            bone.springForce = TemplateComponents::ToVector3(key, value);
        else if (key == "isUseEachBoneForceSettings")
            bone.isUseEachBoneForceSettings = TemplateComponents::ToBool(key, value);
        else if (key == "debug")
            bone.debug = TemplateComponents::ToBool(key, value);
        else if (key == "colliders")
            bone.colliders = Handles<Brisa::SpringCollider>(context, key, value);
        else if (float* field = bone.FloatField(key))
            *field = TemplateComponents::ToFloat(key, value);
        else
            Unknown("SpringBone", key);
    }
}

// Takes no context, since neither setting refers to another node.
void ConfigureCollider(Ostrel::Component& component, const TemplateComponents::Properties& properties)
{
    auto& collider = static_cast<Brisa::SpringCollider&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "radius")
            collider.radius = TemplateComponents::ToFloat(key, value);
        else if (key == "debug")
            collider.debug = TemplateComponents::ToBool(key, value);
        else
            Unknown("SpringCollider", key);
    }
}

// The springBones list filled here is also the one RandomWind copies in its Start, so it has to be
// set before then for the wind to reach the bones.
void ConfigureManager(Ostrel::Component& component, const TemplateComponents::Properties& properties,
                      const Ostrel::TemplateContext& context)
{
    auto& manager = static_cast<Brisa::SpringManager&>(component);
    for (const auto& [key, value] : properties)
    {
        // stiffnessForce and dragForce are the base values that UpdateParameters multiplies by the
        // curves; storing them here changes no bone.
        if (key == "dynamicRatio")
            manager.dynamicRatio = TemplateComponents::ToFloat(key, value);
        else if (key == "stiffnessForce")
            manager.stiffnessForce = TemplateComponents::ToFloat(key, value);
        else if (key == "dragForce")
            manager.dragForce = TemplateComponents::ToFloat(key, value);
        else if (key == "springBones")
            manager.springBones = Handles<Brisa::SpringBone>(context, key, value);
        else
            Unknown("SpringManager", key);
    }
}

// The wind's bone list is not a setting: it comes from the manager on the same object, and a
// springBones key here throws.
void ConfigureWind(Ostrel::Component& component, const TemplateComponents::Properties& properties)
{
    auto& wind = static_cast<Brisa::RandomWind&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "isWindActive")
            wind.isWindActive = TemplateComponents::ToBool(key, value);
        else if (key == "WindForce")
            wind.WindForce = TemplateComponents::ToFloat(key, value);
        else
            Unknown("RandomWind", key);
    }
}

} // namespace

// Type and function in each entry must belong to the same class, because the functions cast
// without a check. The bone and the manager use the function form with a context, as their
// settings name other nodes; the collider and the wind use the form without one.
void RegisterSpringTemplateComponents()
{
    TemplateComponents::Register("SpringBone", Ostrel::ComponentType::Of<Brisa::SpringBone>(),
                                 &ConfigureBone);
    TemplateComponents::Register("SpringCollider", Ostrel::ComponentType::Of<Brisa::SpringCollider>(),
                                 &ConfigureCollider);
    TemplateComponents::Register("SpringManager", Ostrel::ComponentType::Of<Brisa::SpringManager>(),
                                 &ConfigureManager);
    TemplateComponents::Register("RandomWind", Ostrel::ComponentType::Of<Brisa::RandomWind>(),
                                 &ConfigureWind);
}
