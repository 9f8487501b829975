// The spring arm, the direction aligner, the point follower, the yaw
// canceller, and the Lua descriptions of the arm and the follower.
#include "world/Followers.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Time.h"

#include <stdexcept>

using Ostrel::Quaternion;
using Ostrel::Vector3;

// Shared by Start and LateUpdate, so the first placement and the later lag aim at the same point.
Vector3 SpringArm::Goal(const Ostrel::Transform& of) const
{
    return of.Position() + of.TransformVector(offset);
}

void SpringArm::Start()
{
    const Ostrel::Transform* followed = target.Get();
    if (followed == nullptr)
        return;
    // Starting on the goal avoids a visible glide from wherever the object was placed. The
    // rotation is copied here even when enableRotaionLag is off; after this, only that flag makes
    // the arm turn. A target set after Start gets no such snap and is approached by LateUpdate.
    GetTransform()->SetPositionAndRotation(Goal(*followed), followed->Rotation());
}

void SpringArm::LateUpdate()
{
    const Ostrel::Transform* followed = target.Get();
    if (followed == nullptr)
        return;
    Ostrel::Transform& own = *GetTransform();
    const float dt = Ostrel::Time::DeltaTime();
    const Vector3 goal = Goal(*followed);
    // Moves a share of the remaining gap, not a fixed distance: at speed 3 and a frame of 0.02 s
    // the arm closes 6% of it.
    Vector3 position = Vector3::Lerp(own.Position(), goal, dt * speed);
    const Vector3 away = position - goal;
    // The limit applies after the lag step. With the goal 20 units away, a 6% step leaves 18.8, so
    // a maxLen of 5 puts the arm 5 units from the goal on the same side. A maxLen of 0 pins it to
    // the goal.
    if (away.Magnitude() > maxLen)
        position = goal + away.Normalized() * maxLen;
    own.SetPosition(position);
    if (enableRotaionLag)
        own.SetRotation(Quaternion::Lerp(own.Rotation(), followed->Rotation(), dt * angleSpeed));
}

void SpringArm::Configure(Ostrel::Component& component,
                          const Ostrel::TemplateComponents::Properties& properties,
                          const Ostrel::TemplateContext& context)
{
    using Ostrel::TemplateComponents;
    auto& arm = static_cast<SpringArm&>(component);
    // Settings that are absent keep the member defaults. An unknown key throws, with the settings
    // before it already applied.
    for (const auto& [key, value] : properties)
    {
        if (key == "target")
        {
            Ostrel::SceneObject* found = context.Object(key, value);
            // A lookup that finds nothing leaves the target empty, which makes Start and
            // LateUpdate return without moving the arm.
            arm.target = found != nullptr ? found->GetTransform() : nullptr;
        }
        else if (key == "offset")
            arm.offset = TemplateComponents::ToVector3(key, value);
        else if (key == "speed")
            arm.speed = TemplateComponents::ToFloat(key, value);
        else if (key == "maxLen")
            arm.maxLen = TemplateComponents::ToFloat(key, value);
        else if (key == "enableRotaionLag")
            arm.enableRotaionLag = TemplateComponents::ToBool(key, value);
        else if (key == "angleSpeed")
            arm.angleSpeed = TemplateComponents::ToFloat(key, value);
        else
            throw std::invalid_argument("unknown SpringArm setting " + key);
    }
}

// Works on its own copy, so the caller's vector, such as the direction setting, keeps its y.
Vector3 RotateToDirection::Flattened(Vector3 v) const
{
    if (onlyYAxis)
        v.y = 0.0f;
    return v;
}

void RotateToDirection::OnEnable()
{
    // Runs before the first Align so that there is something to turn. The added handle stays in
    // the list, so enabling again does not add a second one.
    if (transforms.empty())
        transforms.emplace_back(GetTransform());
    Align();
}

void RotateToDirection::LateUpdate()
{
    if (transforms.empty())
        return;
    // Align makes the same test, because OnEnable calls it without passing through here.
    if (alignType == AlignType::Transform && target.Get() == nullptr)
        return;
    Align();
}

void RotateToDirection::Align()
{
    if (alignType == AlignType::Direction)
    {
        const Quaternion rotation = Quaternion::LookRotation(Flattened(direction), Vector3::Up());
        // Without alwaysUpdate only transforms that report a change are turned, so assigning a new
        // direction does not by itself turn one that has stayed still.
        for (const auto& handle : transforms)
            if (Ostrel::Transform* turned = handle.Get();
                turned != nullptr && (alwaysUpdate || turned->HasChanged()))
                turned->SetRotation(rotation);
        return;
    }
    const Ostrel::Transform* towards = target.Get();
    if (towards == nullptr)
        return;
    // Read once before the loop, so all transforms in this pass look at the same point.
    const Vector3 goal = towards->Position();
    for (const auto& handle : transforms)
    {
        Ostrel::Transform* turned = handle.Get();
        // Here the direction depends on both ends, so a change of either the turned transform or
        // the target calls for a new rotation.
        if (turned == nullptr || !(alwaysUpdate || turned->HasChanged() || towards->HasChanged()))
            continue;
        // With onlyYAxis a target straight above, say (0, 4, 0) away, flattens to a zero
        // direction.
        turned->SetRotation(Quaternion::LookRotation(Flattened(goal - turned->Position()), Vector3::Up()));
    }
}

void RotateToDirection::Configure(Ostrel::Component& component,
                                  const Ostrel::TemplateComponents::Properties& properties,
                                  const Ostrel::TemplateContext& context)
{
    using Ostrel::TemplateComponents;
    auto& aligner = static_cast<RotateToDirection&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "alignType")
        {
            const int type = TemplateComponents::ToInt(key, value);
            // Checked before the cast because Align tests only for Direction: a stray 2 would
            // otherwise run as the Transform mode.
            if (type != 0 && type != 1)
                throw std::invalid_argument("RotateToDirection alignType must be 0 or 1");
            aligner.alignType = static_cast<AlignType>(type);
        }
        else if (key == "onlyYAxis")
            aligner.onlyYAxis = TemplateComponents::ToBool(key, value);
        else if (key == "transforms")
        {
            // The setting replaces the list instead of adding to it. If no nodes result, OnEnable
            // falls back to the own transform.
            aligner.transforms.clear();
            for (Ostrel::SceneObject* node : context.Objects(key, value))
                aligner.transforms.emplace_back(node->GetTransform());
        }
        else if (key == "direction")
            aligner.direction = TemplateComponents::ToVector3(key, value);
        else if (key == "target")
        {
            Ostrel::SceneObject* found = context.Object(key, value);
            aligner.target = found != nullptr ? found->GetTransform() : nullptr;
        }
        else if (key == "alwaysUpdate")
            aligner.alwaysUpdate = TemplateComponents::ToBool(key, value);
        else
            throw std::invalid_argument("unknown RotateToDirection setting " + key);
    }
}

// Leaves offset and the enabled state as they are, so a script that reuses the follower for
// another target must set the offset itself.
void PointFollow::Reset()
{
    target = nullptr;
    followYPosition = true;
    followZPosition = true;
}

void PointFollow::FollowTarget()
{
    const Ostrel::SceneObject* followed = target.Get();
    // Tested here and not in the callers, since OnEnable, LateUpdate and scripts all enter through
    // this method. Without a target the object stays where it is.
    if (!Enabled() || followed == nullptr)
        return;
    Ostrel::Transform& own = *GetTransform();
    Vector3 position = followed->GetTransform()->Position();
    const Vector3 current = own.Position();
    // There is no flag for x, which follows at all times. With followYPosition off and a zero
    // offset, a target at (5, 8, 2) and an own position of (0, 1, 0) give (5, 1, 2).
    if (!followYPosition)
        position.y = current.y;
    if (!followZPosition)
        position.z = current.z;
    own.SetPosition(position + offset);
}

void PointFollow::Configure(Ostrel::Component& component,
                            const Ostrel::TemplateComponents::Properties& properties,
                            const Ostrel::TemplateContext& context)
{
    using Ostrel::TemplateComponents;
    auto& follower = static_cast<PointFollow&>(component);
    for (const auto& [key, value] : properties)
    {
        // Keeps the scene object itself, where SpringArm keeps its transform; FollowTarget asks
        // for the transform at each step.
        if (key == "target")
            follower.target = context.Object(key, value);
        else if (key == "offset")
            follower.offset = TemplateComponents::ToVector3(key, value);
        else if (key == "followYPosition")
            follower.followYPosition = TemplateComponents::ToBool(key, value);
        else if (key == "followZPosition")
            follower.followZPosition = TemplateComponents::ToBool(key, value);
        else
            throw std::invalid_argument("unknown PointFollow setting " + key);
    }
}

// Takes no template context, unlike the other Configure functions here, because none of these
// settings refers to a node.
void CkSlotConfig::Configure(Ostrel::Component& component,
                             const Ostrel::TemplateComponents::Properties& properties)
{
    using Ostrel::TemplateComponents;
    auto& slot = static_cast<CkSlotConfig&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "CookType")
        {
            const int type = TemplateComponents::ToInt(key, value);
            // The range comes from the first and last enumerators, so 7 is refused before the
            // cast. A new enumerator after COUNTER needs both this test and the message changed.
            if (type < static_cast<int>(COOKTYPE::NONE) || type > static_cast<int>(COOKTYPE::COUNTER))
                throw std::invalid_argument("CkSlotConfig CookType must be 0 to 6");
            slot.CookType = static_cast<COOKTYPE>(type);
        }
        else if (key == "Id")
            slot.Id = TemplateComponents::ToInt(key, value);
        else if (key == "WayPointId")
            slot.WayPointId = TemplateComponents::ToInt(key, value);
        else if (key == "CanClick")
            slot.CanClick = TemplateComponents::ToBool(key, value);
        else
            throw std::invalid_argument("unknown CkSlotConfig setting " + key);
    }
}

void YawCanceler::LateUpdate()
{
    Ostrel::Transform& own = *GetTransform();
    // Builds the shortest turn from the world's up to the object's own up, which keeps its tilt
    // and drops its heading. An upright object turned 90 degrees about the up axis still has the
    // world's up, so it ends with no rotation. Being a late update, it corrects turns made during
    // the frame's updates.
    own.SetRotation(Quaternion::FromToRotation(Vector3::Up(), own.Up()));
}

// The target goes through its getter and setter because the member is a handle, while scripts
// exchange plain transform pointers; the other settings are bound as fields directly.
KT_BIND_CLASS(SpringArm, Ostrel::Behaviour, "SpringArm", true,
              LuaBind::Property<&SpringArm::GetTarget, &SpringArm::SetTarget>("target"),
              LuaBind::Field<&SpringArm::offset>("offset"), LuaBind::Field<&SpringArm::speed>("speed"),
              LuaBind::Field<&SpringArm::maxLen>("maxLen"),
              LuaBind::Field<&SpringArm::enableRotaionLag>("enableRotaionLag"),
              LuaBind::Field<&SpringArm::angleSpeed>("angleSpeed"));
// FollowTarget is bound so that a script that has just moved the target or changed a setting can
// place the follower at once instead of waiting for the late update.
KT_BIND_CLASS(PointFollow, Ostrel::Behaviour, "PointFollow", true,
              LuaBind::Field<&PointFollow::followZPosition>("followZPosition"),
              LuaBind::Field<&PointFollow::followYPosition>("followYPosition"),
              LuaBind::Property<&PointFollow::GetTarget, &PointFollow::SetTarget>("target"),
              LuaBind::Field<&PointFollow::offset>("offset"), LuaBind::Method<&PointFollow::Reset>("Reset"),
              LuaBind::Method<&PointFollow::FollowTarget>("FollowTarget"));
KT_BIND_CLASS(Follow, Ostrel::Behaviour, "Follow", true);
