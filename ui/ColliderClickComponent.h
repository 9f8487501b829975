// ColliderClickComponent: a click target on a 3D collider for scripts: its
// click operations raise onClick, and onClickEx with the button number.
// It carries its own store of Lua callbacks, emptied at its destruction.
// Main thread only.
#pragma once

#include "luabridge/CustomOstrelEvent.h"
#include "luabridge/HostType.h"
#include "luabridge/LuaOstrelEventHandlerImpl.h"
#include "platform/canvas/ILuaOstrelEventHandler.h"
#include "ui/AbstractColliderComponent.h"

#include <memory>

class ColliderClickComponent : public AbstractColliderComponent, public ILuaOstrelEventHandler
{
public:
    using ColliderClickedEvent = CustomOstrelEvent<>;
    using ColliderClickedEventEx = CustomOstrelEvent<int>;

    ColliderClickComponent() : m_impl(std::make_unique<LuaOstrelEventHandlerImpl>()) {}

    ColliderClickedEvent& OnClickEvent() { return m_OnClick; }
    ColliderClickedEventEx& OnClickExEvent() { return m_OnClickEx; }

    void OnClick() override;
    void OnClickEx(InputType clickType) override;
    LuaOstrelEventHandlerImpl& GetLuaOstrelEventHandlerImpl() override { return *m_impl; }

protected:
    void OnDestroy() override;

private:
    ColliderClickedEvent m_OnClick;
    ColliderClickedEventEx m_OnClickEx;
    std::unique_ptr<LuaOstrelEventHandlerImpl> m_impl;
};

KT_HOST_TYPE(ColliderClickComponent);
