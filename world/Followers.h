// The small components that keep a scene object placed after all frame
// updates: SpringArm (a lagging arm behind a target, kept within maxLen of
// its goal), RotateToDirection (turns transforms along a direction or
// towards a target), PointFollow (follows a target per axis), YawCanceler
// (removes the turn about the up axis), CkSlotConfig, the data-only
// marker of cooking slots, and Follow, a marker scripts can name and look
// for, with no settings or behaviour of its own. Template settings:
// SpringArm "target" (a node path), "offset" ("x,y,z"), "speed", "maxLen",
// "enableRotaionLag", "angleSpeed"; RotateToDirection "alignType" (0 or 1), "onlyYAxis",
// "transforms" (node paths), "direction", "target", "alwaysUpdate";
// PointFollow "target", "offset", "followYPosition", "followZPosition";
// CkSlotConfig "CookType" (0 to 6), "Id", "WayPointId", "CanClick";
// YawCanceler none. A zero look direction gives the identity rotation.
// Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/TemplateComponents.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector3.h"

#include <vector>

class SpringArm : public Ostrel::Behaviour
{
public:
    SpringArm() = default;

    Ostrel::Transform* GetTarget() const { return target.Get(); }
    void SetTarget(Ostrel::Transform* value) { target = value; }

    static void Configure(Ostrel::Component& component,
                          const Ostrel::TemplateComponents::Properties& properties,
                          const Ostrel::TemplateContext& context);

    Ostrel::Handle<Ostrel::Transform> target;
    Ostrel::Vector3 offset;
    float speed = 3.0f;
    float maxLen = 5.0f;
    bool enableRotaionLag = false;
    float angleSpeed = 3.0f;

protected:
    void Start() override;
    void LateUpdate() override;

private:
    // The target's position plus its transform of offset.
    Ostrel::Vector3 Goal(const Ostrel::Transform& of) const;
};

class RotateToDirection : public Ostrel::Behaviour
{
public:
    enum class AlignType : int
    {
        Direction = 0,
        Transform = 1,
    };

    RotateToDirection() = default;

    static void Configure(Ostrel::Component& component,
                          const Ostrel::TemplateComponents::Properties& properties,
                          const Ostrel::TemplateContext& context);

    AlignType alignType = AlignType::Direction;
    bool onlyYAxis = true;
    // Own transform when left empty.
    std::vector<Ostrel::Handle<Ostrel::Transform>> transforms;
    Ostrel::Vector3 direction = Ostrel::Vector3::Forward();
    Ostrel::Handle<Ostrel::Transform> target;
    bool alwaysUpdate = false;

protected:
    void OnEnable() override;
    void LateUpdate() override;

private:
    void Align();
    Ostrel::Vector3 Flattened(Ostrel::Vector3 v) const;
};

class PointFollow : public Ostrel::Behaviour
{
public:
    PointFollow() = default;

    Ostrel::SceneObject* GetTarget() const { return target.Get(); }
    void SetTarget(Ostrel::SceneObject* value) { target = value; }
    // Clears the target and sets both follow flags.
    void Reset();
    // The follow step, also run by scripts directly: while enabled with a
    // target, the target's position (own y and z kept unless followed)
    // plus offset.
    void FollowTarget();

    static void Configure(Ostrel::Component& component,
                          const Ostrel::TemplateComponents::Properties& properties,
                          const Ostrel::TemplateContext& context);

    bool followZPosition = true;
    bool followYPosition = true;
    Ostrel::Handle<Ostrel::SceneObject> target;
    Ostrel::Vector3 offset;

protected:
    void OnEnable() override { FollowTarget(); }
    void LateUpdate() override { FollowTarget(); }
};

class YawCanceler : public Ostrel::Behaviour
{
public:
    YawCanceler() = default;

protected:
    void LateUpdate() override;
};

class CkSlotConfig : public Ostrel::Behaviour
{
public:
    enum class COOKTYPE : int
    {
        NONE = 0,
        DEVICE = 1,
        FOOD = 2,
        HAND = 3,
        CACHE = 4,
        TRASH = 5,
        COUNTER = 6,
    };

    CkSlotConfig() = default;

    static void Configure(Ostrel::Component& component,
                          const Ostrel::TemplateComponents::Properties& properties);

    COOKTYPE CookType = COOKTYPE::NONE;
    int Id = 0;
    int WayPointId = 0;
    bool CanClick = false;
};

class Follow : public Ostrel::Behaviour
{
public:
    Follow() = default;
};

KT_HOST_TYPE(SpringArm);
KT_HOST_TYPE(PointFollow);
KT_HOST_TYPE(Follow);
