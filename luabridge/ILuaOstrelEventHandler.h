// ILuaOstrelEventHandler: the interface of the components that can carry Lua
// callbacks on their engine events. Its one operation gives the component's
// store of callbacks, made on first use.
#pragma once

#include "luabridge/HostType.h"

class LuaOstrelEventHandlerImpl;

class ILuaOstrelEventHandler
{
public:
    virtual ~ILuaOstrelEventHandler() = default;

    virtual LuaOstrelEventHandlerImpl& GetLuaOstrelEventHandlerImpl() = 0;
};

KT_HOST_TYPE(ILuaOstrelEventHandler);
