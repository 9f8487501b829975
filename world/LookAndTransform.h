// LookAndTransform: a look-at rig. While its base object is active and it
// either looks along the base's forward or has an active look-at object, it
// places its scene object through m_transformMatrix in the frame at the
// base that looks along the direction (or only turns it, for change type
// 1); the frame the rig stops being valid it fires onLookAtInvalidate, to
// which scripts attach Lua handlers. A zero look direction gives the
// identity rotation. Template settings: "isHorizontal", "isLookForward"
// (flags), "baseObj", "lookAtObj" (node paths), "transformChangeType" and
// "transformMatrix" (16 numbers, row after row). Main thread only.
#pragma once

#include "luabridge/CustomOstrelEvent.h"
#include "luabridge/HostType.h"
#include "luabridge/LuaOstrelEventHandler.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/TemplateComponents.h"

class LookAndTransform : public LuaOstrelEventHandler
{
public:
    using LookAtInvalidateEvent = CustomOstrelEvent<>;

    LookAndTransform() = default;

    Ostrel::SceneObject* GetBaseObj() const { return m_baseObj.Get(); }
    void SetBaseObj(Ostrel::SceneObject* value) { m_baseObj = value; }
    Ostrel::SceneObject* GetLookAtObj() const { return m_lookAtObj.Get(); }
    void SetLookAtObj(Ostrel::SceneObject* value) { m_lookAtObj = value; }
    LookAtInvalidateEvent& OnLookAtInvalidate() { return m_onLookAtInvalidate; }

    static void Configure(Ostrel::Component& component,
                          const Ostrel::TemplateComponents::Properties& properties,
                          const Ostrel::TemplateContext& context);

    bool m_isHorizontal = false;
    Ostrel::Handle<Ostrel::SceneObject> m_baseObj;
    bool m_isLookForward = false;
    Ostrel::Handle<Ostrel::SceneObject> m_lookAtObj;
    Ostrel::Matrix4x4 m_transformMatrix = Ostrel::Matrix4x4::Identity();
    int m_TransformChangeType = 0;

protected:
    void LateUpdate() override;

private:
    bool IsValid() const;

    LookAtInvalidateEvent m_onLookAtInvalidate;
    bool m_lastLookAtValid = false;
};

KT_HOST_TYPE(LookAndTransform);
