// The hand-written Lua function of the bound override-controller class:
// setMultiOverridedClips(controller, {[baseClip] = overrideClip, ...}) sets
// many overrides in one batch of the controller, leaving out the pairs that
// are in force already and making no batch at all when none is left. A key
// or value that is not a clip stops the call with its argument error before
// any pair of it is applied. Main thread only.
#pragma once

#include "luabridge/LuaDLL.h"
#include "platform/engine/AnimatorController.h"

#include <vector>

class AnimatorOverrideLuaFunctions
{
public:
    // The body for a LuaCFunction trampoline.
    static int setMultiOverridedClips(lua_State* L);

    // The pairs of the call running now, reused from call to call; empty
    // whenever a call begins, also after a call that failed.
    static std::vector<Ostrel::AnimatorOverrideController::ClipPair> s_setMultiOverridedClips_buffer;
};
