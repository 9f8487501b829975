// LuaOstrelEventHandler: the component base of the client's components that
// carry Lua callbacks on their engine events (the UI triggers, the gestures,
// the animation event trigger ...). Its store is made on first use and
// emptied when the component is destroyed; ClearAllInstance empties the
// store of every such component the engine holds, active or not, at the
// game stop. Main thread only.
#pragma once

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/HostType.h"
#include "luabridge/LuaOstrelEventHandlerImpl.h"
#include "platform/engine/Behaviour.h"

#include <memory>

class LuaOstrelEventHandler : public Ostrel::Behaviour, public ILuaOstrelEventHandler
{
public:
    LuaOstrelEventHandler() = default;

    LuaOstrelEventHandlerImpl& GetLuaOstrelEventHandlerImpl() override;

    // Tells scripts that removing a callback also releases its reference.
    static bool verionFlag_RemoveHandlerUnrefFixed() { return true; }

    // RemoveAllHandlers on the store of every LuaOstrelEventHandler in the
    // loaded and persistent scenes, inactive ones included (making an empty
    // store where there was none).
    static void ClearAllInstance();

protected:
    void OnDestroy() override;

private:
    std::unique_ptr<LuaOstrelEventHandlerImpl> m_impl;
};

KT_HOST_TYPE(LuaOstrelEventHandler);
