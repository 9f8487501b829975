// The registry of Lua engine-event components.
#include "luabridge/LuaOstrelEventHandler.h"

#include <algorithm>

void LuaOstrelEventHandler::AddInstance(ILuaOstrelEventHandler* handler)
{
    if (handler != nullptr && std::find(s_instances.begin(), s_instances.end(), handler) == s_instances.end())
        s_instances.push_back(handler);
}

void LuaOstrelEventHandler::RemoveInstance(ILuaOstrelEventHandler* handler)
{
    std::erase(s_instances, handler);
}

void LuaOstrelEventHandler::ClearAllInstance()
{
    // A component may unregister while it clears.
    const std::vector<ILuaOstrelEventHandler*> instances = s_instances;
    for (ILuaOstrelEventHandler* handler : instances)
        handler->ClearLuaHandlers();
}
