// LuaHost::LuaEvent: a host event whose listeners are Lua values held as
// registry references. Listeners are called in the order of addition with
// the state host's logged call; a failing listener is logged and the others
// still run. The members of its descriptor are the Lua functions
// AddListener(event, value) -> id, which takes a new registry reference of
// the value, and RemoveListener(event, id); Lua cannot construct an event.
#pragma once

#include "luabridge/HostObject.h"
#include "luabridge/HostValue.h"
#include "luabridge/LuaRegistryRef.h"

#include <map>
#include <memory>

namespace LuaHost
{

class LuaEvent : public HostObject
{
public:
    LuaEvent() = default;

    // Adds the listener under the next id (1, 2, 3, ...) and returns it.
    int AddListener(std::shared_ptr<LuaRegistryRef> func);
    // Releases the listener's reference in the current state and removes it;
    // an unknown id does nothing.
    void RemoveListener(int id);
    // Calls every listener (those without a value skipped) with copies of the
    // nArgs values on top of the current state's stack, then pops them. A
    // listener added or removed by a listener takes effect from the next
    // Invoke (a removed one is not called any more).
    void Invoke(int nArgs);
    // Pushes the parameters (AddValue) and invokes with them.
    void Invoke(const HostList& parameters);

    const HostType& GetHostType() const override;

private:
    std::map<int, std::shared_ptr<LuaRegistryRef>> m_listeners;
    int m_funcHandlerCounter = 0;
};

} // namespace LuaHost

KT_HOST_TYPE(LuaHost::LuaEvent);
