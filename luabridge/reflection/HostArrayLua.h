// The Lua functions of the bound host-array class ("Core.Array"): element
// reads and writes by zero-based host indices on any array handle.
#pragma once

struct lua_State;

namespace HostArrayLua
{

// GetValue(array, i1, ...): the element at the indices (checked integers),
// pushed by the bridge's value marshalling.
int GetValue(lua_State* L);
// SetValue(array, i1, ..., value): stores the last argument at the indices
// before it, converted first to the type of the element stored there.
int SetValue(lua_State* L);

} // namespace HostArrayLua
