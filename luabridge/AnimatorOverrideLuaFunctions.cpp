// Batch clip overrides from a Lua table.
#include "luabridge/AnimatorOverrideLuaFunctions.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaStatic.h"

std::vector<Ostrel::AnimatorOverrideController::ClipPair>
    AnimatorOverrideLuaFunctions::s_setMultiOverridedClips_buffer;

int AnimatorOverrideLuaFunctions::setMultiOverridedClips(lua_State* L)
{
    Ostrel::AnimatorOverrideController& controller =
        LuaStatic::CheckRequiredObj<Ostrel::AnimatorOverrideController>(L, 1);
    LuaDLL::luaL_checktype(L, 2, LUA_TTABLE);
    auto& pairs = s_setMultiOverridedClips_buffer;
    try
    {
        LuaDLL::lua_settop(L, 2);
        LuaDLL::lua_pushnil(L);
        while (LuaDLL::lua_next(L, 2))
        {
            // The key at 3, the value at 4.
            Ostrel::AnimationClip* original = LuaStatic::CheckObj<Ostrel::AnimationClip>(L, 3);
            Ostrel::AnimationClip* replacement = LuaStatic::CheckObj<Ostrel::AnimationClip>(L, 4);
            if (controller.Get(original) != replacement)
                pairs.emplace_back(original, replacement);
            LuaDLL::lua_pop(L, 1);
        }
    }
    catch (...)
    {
        // A bad pair: nothing of this call is applied, now or later.
        pairs.clear();
        throw;
    }
    if (!pairs.empty())
    {
        controller.ApplyOverrides(pairs);
        pairs.clear();
    }
    return 0;
}
