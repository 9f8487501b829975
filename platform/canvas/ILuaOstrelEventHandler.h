// ILuaOstrelEventHandler: the interface of the components that can carry Lua
// callbacks on their engine events. Its one operation gives the component's
// store of callbacks, made on first use. The UI package's base behaviour
// carries such a store (the package was changed for the client), so the
// interface lives with the package; the store (LuaOstrelEventHandlerImpl)
// and the interface's description belong to the Lua bridge.
#pragma once

class LuaOstrelEventHandlerImpl;

class ILuaOstrelEventHandler
{
public:
    virtual ~ILuaOstrelEventHandler() = default;

    virtual LuaOstrelEventHandlerImpl& GetLuaOstrelEventHandlerImpl() = 0;
};
