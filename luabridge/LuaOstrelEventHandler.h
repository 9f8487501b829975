// LuaOstrelEventHandler: the registry of the components that carry Lua
// callbacks on their engine events (ILuaOstrelEventHandler), active or not,
// so that the game stop can remove every Lua handler before the Lua state
// goes. The components themselves come with the Lua event work. Main thread
// only.
#pragma once

#include <vector>

class ILuaOstrelEventHandler
{
public:
    virtual ~ILuaOstrelEventHandler() = default;
    // Drops every Lua handler the component holds.
    virtual void ClearLuaHandlers() = 0;
};

class LuaOstrelEventHandler
{
public:
    static void AddInstance(ILuaOstrelEventHandler* handler);
    static void RemoveInstance(ILuaOstrelEventHandler* handler);
    // ClearLuaHandlers on every registered component.
    static void ClearAllInstance();

private:
    static inline std::vector<ILuaOstrelEventHandler*> s_instances;
};
