// The look-at rig's placement, its invalidation event and its Lua
// description.
#include "world/LookAndTransform.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Transform.h"

using Ostrel::Matrix4x4;
using Ostrel::Quaternion;
using Ostrel::Vector3;

namespace
{

// The only change type that turns the object without placing it.
constexpr int kTurnOnly = 1;

bool IsActive(const Ostrel::SceneObject* obj)
{
    return obj != nullptr && obj->ActiveInHierarchy();
}

} // namespace

bool LookAndTransform::IsValid() const
{
    return IsActive(m_baseObj.Get()) && (m_isLookForward || IsActive(m_lookAtObj.Get()));
}

void LookAndTransform::LateUpdate()
{
    const bool valid = IsValid();
    if (!valid)
    {
        if (m_lastLookAtValid)
        {
            m_lastLookAtValid = false;
            m_onLookAtInvalidate.Invoke();
        }
        return;
    }
    m_lastLookAtValid = true;
    const Ostrel::Transform& base = *m_baseObj.Get()->GetTransform();
    const Vector3 basePosition = base.Position();
    Vector3 direction =
        m_isLookForward ? base.Forward() : m_lookAtObj.Get()->GetTransform()->Position() - basePosition;
    if (m_isHorizontal)
        direction.y = 0.0f;
    Ostrel::Transform& own = *GetTransform();
    if (m_TransformChangeType == kTurnOnly && !m_isLookForward)
    {
        own.SetForward(direction);
        return;
    }
    const Matrix4x4 frame =
        Matrix4x4::TRS(basePosition, Quaternion::LookRotation(direction, Vector3::Up()), Vector3::One());
    const Vector3 position = frame.MultiplyPoint(m_transformMatrix.MultiplyPoint(Vector3::Zero()));
    const Vector3 lookAt = frame.MultiplyPoint(m_transformMatrix.MultiplyPoint(Vector3::Forward()));
    const Vector3 up = frame.MultiplyPoint(m_transformMatrix.MultiplyPoint(Vector3::Up())) - position;
    own.SetPositionAndRotation(position, Quaternion::LookRotation(lookAt - position, up));
}

namespace
{

Ostrel::Events::PersistentEventBase* LookAtInvalidate(LookAndTransform& rig)
{
    return &rig.OnLookAtInvalidate();
}

} // namespace

KT_BIND_CLASS(
    LookAndTransform, LuaOstrelEventHandler, "LookAndTransform", true,
    LuaBind::Field<&LookAndTransform::m_isHorizontal>("isHorizontal"),
    LuaBind::Property<&LookAndTransform::GetBaseObj, &LookAndTransform::SetBaseObj>("baseObj"),
    LuaBind::Field<&LookAndTransform::m_isLookForward>("isLookForward"),
    LuaBind::Property<&LookAndTransform::GetLookAtObj, &LookAndTransform::SetLookAtObj>("lookAtObj"),
    LuaBind::Field<&LookAndTransform::m_transformMatrix>("transformMatrix"),
    LuaBind::Property<&LookAtInvalidate, nullptr>("onLookAtInvalidate"),
    LuaBind::Field<&LookAndTransform::m_TransformChangeType>("transformChangeType"));
