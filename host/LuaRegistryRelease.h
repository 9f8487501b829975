// Release of a Lua registry reference held by host code, made only while the
// Lua state exists (the references went with a closed state).
#pragma once

// Frees ref in the registry of the current Lua state; nothing for a negative
// ref or when there is no Lua state.
void ReleaseLuaRegistryRef(int ref);
