// SpringBone: secondary motion of one bone of a character model. The bone
// keeps a tip point that follows it by Verlet steps with stiffness towards
// the rest direction, drag and an outside force (gravity, wind), stays at
// the spring length, is pushed out of sphere colliders, and the bone turns
// to aim at it, blended with the animated pose by its manager's ratio. The
// manager above the bone steps it after the frame updates.
#pragma once

#include "anim/SpringCollider.h"
#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector3.h"

#include <string_view>
#include <vector>

namespace Brisa
{

class SpringManager;

class SpringBone : public Ostrel::Behaviour
{
public:
    // The bone's settings, as templates give them.
    Ostrel::Handle<Ostrel::Transform> child;
    // The tip's offset from the bone in world axes, used without a child.
    Ostrel::Vector3 child_offset;
    // The local axis that points at the tip.
    Ostrel::Vector3 boneAxis{-1.0f, 0.0f, 0.0f};
    float radius = 0.05f;
    // The manager's curves leave this bone's forces alone.
    bool isUseEachBoneForceSettings = false;
    float stiffnessForce = 0.01f;
    float dragForce = 0.4f;
    Ostrel::Vector3 springForce{0.0f, -0.0001f, 0.0f};
    // A missing entry is passed over.
    std::vector<Ostrel::Handle<SpringCollider>> colliders;
    bool debug = true;
    // Simulated only while the manager's ratio is above it.
    float threshold = 0.01f;

    // The state of the simulation.
    float springLength = 0.0f;
    // The rest local rotation, taken when the bone wakes.
    Ostrel::Quaternion localRotation;
    Ostrel::Transform* trs = nullptr;
    Ostrel::Vector3 currTipPos;
    Ostrel::Vector3 prevTipPos;
    // The transform whose rotation is the blend's start (the bone's own).
    Ostrel::Transform* org = nullptr;
    // The nearest manager on the bone's scene object or above it.
    Ostrel::Handle<SpringManager> managerRef;

    // One step of the tip and the bone's new rotation. The blend ratio is
    // managerRef's; a bone without one takes updater's (none: the rest pose
    // stays). Nothing while the bone is disabled or before it started.
    void UpdateSpring(const SpringManager* updater = nullptr);

    // The float setting of this name ("radius", "stiffnessForce",
    // "dragForce", "threshold"), for settings spread by name; null for
    // another name.
    float* FloatField(std::string_view name);

protected:
    void Awake() override;
    void Start() override;

private:
    bool m_hasTip = false;
};

} // namespace Brisa

KT_HOST_TYPE(Brisa::SpringBone);
