// A part attached to a scene object. The scene object owns it; its name is
// the scene object's name.
#pragma once

#include "platform/engine/Object.h"

#include <string>

namespace Ostrel
{

class SceneObject;
class Transform;

class Component : public Object
{
public:
    SceneObject* GetSceneObject() const { return m_sceneObject; }
    Transform* GetTransform() const;

    const std::string& Name() const override;
    void SetName(std::string name) override;

protected:
    Component() = default;

    void DestroyNow() override;

private:
    friend class SceneObject;
    friend class Lifecycle;

    SceneObject* m_sceneObject = nullptr;
};

} // namespace Ostrel
