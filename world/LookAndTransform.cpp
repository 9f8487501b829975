// The look-at rig's placement, its invalidation event and its Lua
// description.
#include "world/LookAndTransform.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Transform.h"

#include <stdexcept>
#include <string>

using Ostrel::Matrix4x4;
using Ostrel::Quaternion;
using Ostrel::Vector3;

namespace
{

// The only change type that turns the object without placing it.
constexpr int kTurnOnly = 1;

bool IsActive(const Ostrel::SceneObject* obj)
{
    // An empty handle counts as inactive, so destroying an object ends the rig's validity just as
    // deactivating it does.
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
            // Cleared before the handlers run, so the event fires once per loss even if one
            // throws. A rig that was never valid fires nothing, and the object keeps its last
            // pose.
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
    // Flattened before any use, so both the turn and the placement ignore a height difference.
    if (m_isHorizontal)
        direction.y = 0.0f;
    Ostrel::Transform& own = *GetTransform();
    // Looking along the base's forward always takes the full placement below, even with change
    // type 1.
    if (m_TransformChangeType == kTurnOnly && !m_isLookForward)
    {
        own.SetForward(direction);
        return;
    }
    const Matrix4x4 frame =
        Matrix4x4::TRS(basePosition, Quaternion::LookRotation(direction, Vector3::Up()), Vector3::One());
    // The matrix is applied to the origin and to the tips of the forward and up axes, and the pose
    // is rebuilt from the three points. With the base at (5,0,0), direction +z and a matrix that
    // moves by (0,2,-3), position is (5,2,-3), lookAt (5,2,-2) and up (0,1,0).
    const Vector3 position = frame.MultiplyPoint(m_transformMatrix.MultiplyPoint(Vector3::Zero()));
    const Vector3 lookAt = frame.MultiplyPoint(m_transformMatrix.MultiplyPoint(Vector3::Forward()));
    const Vector3 up = frame.MultiplyPoint(m_transformMatrix.MultiplyPoint(Vector3::Up())) - position;
    own.SetPositionAndRotation(position, Quaternion::LookRotation(lookAt - position, up));
}

void LookAndTransform::Configure(Ostrel::Component& component,
                                 const Ostrel::TemplateComponents::Properties& properties,
                                 const Ostrel::TemplateContext& context)
{
    using Ostrel::TemplateComponents;
    // The cast is unchecked, so the component passed in must be a LookAndTransform.
    auto& rig = static_cast<LookAndTransform&>(component);
    // Settings take effect one by one; a bad one throws and leaves those before it applied.
    for (const auto& [key, value] : properties)
    {
        if (key == "isHorizontal")
            rig.m_isHorizontal = TemplateComponents::ToBool(key, value);
        else if (key == "isLookForward")
            rig.m_isLookForward = TemplateComponents::ToBool(key, value);
        else if (key == "baseObj")
            rig.m_baseObj = context.Object(key, value);
        else if (key == "lookAtObj")
            rig.m_lookAtObj = context.Object(key, value);
        else if (key == "transformChangeType")
            rig.m_TransformChangeType = TemplateComponents::ToInt(key, value);
        else if (key == "transformMatrix")
        {
            Matrix4x4 matrix;
            std::size_t start = 0;
            for (int k = 0; k < 16; ++k)
            {
                const std::size_t end = value.find(',', start);
                // A comma must follow each of the first 15 numbers and none may follow the last.
                // Text ending at k = 3 fails here, and so does a comma after number 16.
                if ((k < 15) == (end == std::string::npos))
                    throw std::invalid_argument("template setting " + key + " is not 16 numbers: " + value);
                // Row after row: k = 7 fills row 1, column 3. For the last number end is npos, and
                // the substring runs to the end of the text.
                matrix(k / 4, k % 4) = TemplateComponents::ToFloat(key, value.substr(start, end - start));
                start = end + 1;
            }
            // Assigned only once all 16 numbers are read, so a malformed text leaves the old
            // matrix whole.
            rig.m_transformMatrix = matrix;
        }
        else
            throw std::invalid_argument("unknown LookAndTransform setting " + key);
    }
}

namespace
{

Ostrel::Events::PersistentEventBase* LookAtInvalidate(LookAndTransform& rig)
{
    // Points into the rig itself, so it is valid only as long as the rig lives.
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
