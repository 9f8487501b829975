// The Lua state of the object bridge benchmarks: a reset engine, a Lua state
// host in wLua with the bridge's registry tables and the given classes
// registered by the three passes; all of it undone when it goes.
#pragma once

#include "luabridge/HostType.h"

#include <span>

struct lua_State;

class BenchBridgeState
{
public:
    // types must outlive the state.
    explicit BenchBridgeState(std::span<const HostType* const> types);
    ~BenchBridgeState();
    BenchBridgeState(const BenchBridgeState&) = delete;
    BenchBridgeState& operator=(const BenchBridgeState&) = delete;

    lua_State* L = nullptr;
};
