// SpringBone: the tip's Verlet step, its length, the collider push-out and
// the blended aim; the bone's settings and step as scripts reach them.
#include "anim/SpringBone.h"

#include "anim/SpringManager.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/SceneObject.h"

namespace Brisa
{

using Ostrel::Quaternion;
using Ostrel::Vector3;

void SpringBone::Awake()
{
    trs = GetTransform();
    localRotation = trs->LocalRotation();
    managerRef = GetSceneObject()->GetComponentInParent<SpringManager>(true);
}

void SpringBone::Start()
{
    const Vector3 bonePos = trs->Position();
    if (Ostrel::Transform* next = child.Get())
    {
        const Vector3 tip = next->Position();
        springLength = Vector3::Distance(bonePos, tip);
        currTipPos = tip;
    }
    else
    {
        springLength = child_offset.Magnitude();
        currTipPos = bonePos + child_offset;
    }
    prevTipPos = currTipPos;
    m_hasTip = true;
}

void SpringBone::UpdateSpring(const SpringManager* updater)
{
    if (!Enabled() || !m_hasTip)
        return;
    // The rest pose: the bone's rest local rotation under its parent's
    // current rotation. The bone's position does not depend on its own
    // rotation, so the rest pose is set with the result, in one write.
    org = trs;
    const Ostrel::Transform* parent = trs->Parent();
    const Quaternion parentRotation = parent != nullptr ? parent->Rotation() : Quaternion::Identity();
    const Quaternion restRotation = parentRotation * localRotation;
    const Vector3 bonePos = trs->Position();
    const Vector3 restAxis = restRotation * boneAxis;

    // The Verlet step x' = 2x - x_prev + F dt² with the forces given per
    // squared second: the dt² of the force and of the step cancel, so the
    // step is written without them and a frame of no time stays finite.
    const Vector3 pull = restAxis * stiffnessForce + (prevTipPos - currTipPos) * dragForce + springForce;
    const Vector3 oldTip = currTipPos;
    currTipPos = (currTipPos - prevTipPos) + currTipPos + pull;
    currTipPos = (currTipPos - bonePos).Normalized() * springLength + bonePos;

    for (const Ostrel::Handle<SpringCollider>& entry : colliders)
    {
        const SpringCollider* collider = entry.Get();
        if (collider == nullptr)
            continue;
        const Vector3 centre = collider->GetTransform()->Position();
        const float reach = radius + collider->radius;
        if (Vector3::Distance(currTipPos, centre) <= reach)
        {
            currTipPos = centre + (currTipPos - centre).Normalized() * reach;
            currTipPos = (currTipPos - bonePos).Normalized() * springLength + bonePos;
        }
    }
    prevTipPos = oldTip;

    const Quaternion aim = Quaternion::FromToRotation(restAxis, currTipPos - bonePos);
    const SpringManager* ratioSource = managerRef.Get() != nullptr ? managerRef.Get() : updater;
    const float ratio = ratioSource != nullptr ? ratioSource->dynamicRatio : 0.0f;
    const Quaternion blended = Quaternion::Lerp(restRotation, aim * restRotation, ratio);
    trs->SetLocalRotation(parent != nullptr ? Quaternion::Inverse(parentRotation) * blended : blended);
}

float* SpringBone::FloatField(std::string_view name)
{
    struct Field
    {
        std::string_view name;
        float SpringBone::*member;
    };
    static constexpr Field kFields[] = {
        {"radius", &SpringBone::radius},
        {"stiffnessForce", &SpringBone::stiffnessForce},
        {"dragForce", &SpringBone::dragForce},
        {"threshold", &SpringBone::threshold},
    };
    for (const Field& field : kFields)
    {
        if (field.name == name)
            return &(this->*field.member);
    }
    return nullptr;
}

} // namespace Brisa

namespace
{

// A script steps a bone the way its manager does.
void UpdateSpringOf(Brisa::SpringBone& bone)
{
    bone.UpdateSpring();
}

} // namespace

using Brisa::SpringBone;

KT_BIND_CLASS(SpringBone, Ostrel::Behaviour, "Motion.SpringBone", true,
              LuaBind::Field<&SpringBone::child>("child"),
              LuaBind::Field<&SpringBone::child_offset>("child_offset"),
              LuaBind::Field<&SpringBone::boneAxis>("boneAxis"),
              LuaBind::Field<&SpringBone::radius>("radius"),
              LuaBind::Field<&SpringBone::isUseEachBoneForceSettings>("isUseEachBoneForceSettings"),
              LuaBind::Field<&SpringBone::stiffnessForce>("stiffnessForce"),
              LuaBind::Field<&SpringBone::dragForce>("dragForce"),
              LuaBind::Field<&SpringBone::springForce>("springForce"),
              LuaBind::Field<&SpringBone::debug>("debug"),
              LuaBind::Field<&SpringBone::threshold>("threshold"),
              LuaBind::Field<&SpringBone::springLength>("springLength"),
              LuaBind::Field<&SpringBone::currTipPos>("currTipPos"),
              LuaBind::Field<&SpringBone::prevTipPos>("prevTipPos"),
              LuaBind::Extension<&UpdateSpringOf>("UpdateSpring"));
