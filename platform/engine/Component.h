// A part attached to a scene object. The scene object owns it; its name is
// the scene object's name.
#pragma once

#include "platform/engine/Object.h"

#include <map>
#include <memory>
#include <string>

namespace Ostrel
{

class SceneObject;
class Transform;

// The copies of a tree's transforms while a live scene object is
// instantiated, for settings that name objects of the tree.
class CloneMap
{
public:
    void Add(const Transform* original, Transform* copy) { m_copies[original] = copy; }
    // The copy of t when t is in the copied tree, else t itself.
    Transform* Find(Transform* t) const;

private:
    std::map<const Transform*, Transform*> m_copies;
};

class Component : public Object
{
public:
    SceneObject* GetSceneObject() const { return m_sceneObject; }
    Transform* GetTransform() const;

    const std::string& Name() const override;
    void SetName(std::string name) override;

    // A copy of this component's settings for the copy of its scene object
    // (Instantiate of a live object), not yet attached; null for a class
    // that is not copied. A behaviour's enabled flag is copied by the
    // caller.
    virtual std::unique_ptr<Component> CloneFor(const CloneMap& /*map*/) const { return nullptr; }

protected:
    Component() = default;

    void DestroyNow() override;

private:
    friend class Behaviour;
    friend class SceneObject;
    friend class Lifecycle;

    SceneObject* m_sceneObject = nullptr;
    // Set by Behaviour: the lifecycle walks test every component for it, and
    // a flag is far cheaper than a cast across libraries.
    bool m_isBehaviour = false;
};

} // namespace Ostrel
