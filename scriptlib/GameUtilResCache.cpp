// The "GameUtil" functions of the released-instance cache: scripts hand back
// instances they are done with and take them back by resource path.
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaRegistryRef.h"
#include "luabridge/LuaStatic.h"
#include "resources/AFileWrapper.h"
#include "resources/ResCacheMan.h"
#include "scriptlib/GameLuaInterface.h"

// Returns three values on a hit and on a miss, so a script can always unpack them the same way; a
// miss gives nil, 0 and 0. The path passes through the same unifying check as in AddResCache, so
// both use the same form of key.
int GameLuaInterface::FindResCache(lua_State* L)
{
    const std::string path = AFileWrapper::checkAndUnifyPath(L, 1);
    ResCacheMan::entry ent;
    if (!ResCacheMan::Instance().FindResCache(path, ent))
    {
        LuaDLL::lua_pushnil(L);
        LuaDLL::lua_pushinteger(L, 0);
        LuaDLL::lua_pushinteger(L, 0);
        return 3;
    }
    LuaStatic::AddSceneObject2Lua(L, ObjectRef(ent.res));
    LuaDLL::lua_pushinteger(L, ent.resId);
    LuaDLL::lua_pushinteger(L, ent.extraData);
    return 3;
}

int GameLuaInterface::AddResCache(lua_State* L)
{
    const std::string path = AFileWrapper::checkAndUnifyPath(L, 1);
    Ostrel::Object* instance = LuaStatic::CheckObj<Ostrel::Object>(L, 2);
    // The id and the extra number are optional and count as 0 when left out, the same numbers that
    // a miss in FindResCache returns.
    const std::int32_t id = LuaDLL::luaL_optinteger(L, 3, 0);
    const std::int32_t extraData = LuaDLL::luaL_optinteger(L, 4, 0);
    // CreateRef is given no index, so the callback is copied to the top of the stack for it.
    LuaDLL::lua_pushvalue(L, 5);
    std::shared_ptr<LuaRegistryRef> destroyCallback = LuaRegistryRef::CreateRef(L);
    ResCacheMan::Instance().AddResCache(path, instance, id, extraData, std::move(destroyCallback));
    return 0;
}

int GameLuaInterface::RemoveAllResCache(lua_State*)
{
    ResCacheMan::Instance().RemoveAll();
    return 0;
}

int GameLuaInterface::GetResCacheCount(lua_State* L)
{
    LuaDLL::lua_pushinteger(L, ResCacheMan::Instance().CacheCount());
    return 1;
}

int GameLuaInterface::SetMaxResCacheCount(lua_State* L)
{
    // Only the limit is stored; no entry is dropped by this function itself.
    ResCacheMan::Instance().max_cache_count = LuaDLL::luaL_checkinteger(L, 1);
    return 0;
}

int GameLuaInterface::SetMaxResCacheTime(lua_State* L)
{
    ResCacheMan::Instance().max_cache_time = LuaDLL::luaL_checkfloat(L, 1);
    return 0;
}
