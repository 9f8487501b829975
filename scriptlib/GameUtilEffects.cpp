// The effect functions of "GameUtil": effect instances taken from the effect
// manager by path and priority, placed and played in one call, the pools
// filled ahead, and a particle system's constant emission rate. Every
// argument is read, in order, before anything starts.
#include "luabridge/EffectHostTypes.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaStatic.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "resources/AFileWrapper.h"
#include "scriptlib/GameLuaInterface.h"
#include "world/FxCacheMan.h"
#include "world/FxOne.h"

#include <string>

namespace
{

// The arguments of PlayFx and PlayFxAsChild.
struct PlayArgs
{
    std::string path;
    Ostrel::SceneObject* parent = nullptr;
    Ostrel::Vector3 position;
    Ostrel::Quaternion rotation;
    float duration = 0.0f;
    int priority = 0;
    int lod = 0;
    int flags = 0;
};

// Both play functions read their eight arguments here, so a bad one raises its error before an
// effect is taken from the manager. The duration comes through lua_tonumber, where a value that is
// no number reads as 0; priority, lod and flags are checked and raise an error instead.
PlayArgs ReadPlayArgs(lua_State* L)
{
    PlayArgs args;
    args.path = AFileWrapper::checkAndUnifyPath(L, 1);
    // The parent is optional and may be null, so a caller must test it before using its transform.
    args.parent = LuaStatic::OptObj<Ostrel::SceneObject>(L, 2);
    args.position = LuaStatic::ReadVector3FromLua(L, 3);
    args.rotation = LuaStatic::OptObj<Ostrel::Quaternion>(L, 4);
    args.duration = static_cast<float>(LuaDLL::lua_tonumber(L, 5));
    args.priority = static_cast<int>(LuaDLL::luaL_checkinteger(L, 6));
    args.lod = static_cast<int>(LuaDLL::luaL_checkinteger(L, 7));
    args.flags = static_cast<int>(LuaDLL::luaL_checkinteger(L, 8));
    return args;
}

} // namespace

int GameLuaInterface::RequestFx(lua_State* L)
{
    const std::string path = AFileWrapper::checkAndUnifyPath(L, 1);
    const int priority = static_cast<int>(LuaDLL::luaL_checkinteger(L, 2));
    // Starts false so that the second result is defined even when no effect comes back.
    bool isResourceInCache = false;
    FxOne* fxone = FxCacheMan::Instance()->RequestFxEx(path, priority, isResourceInCache);
    LuaStatic::AddSceneObject2Lua(L, fxone ? fxone->GetSceneObject() : nullptr);
    LuaDLL::lua_pushboolean(L, isResourceInCache);
    return 2;
}

// Hands the script the playing instance, or nil when the manager gives none. The parent is set
// before position and rotation because both are local, that is, relative to it. The instance's
// scale is left as it is.
int GameLuaInterface::PlayFx(lua_State* L)
{
    const PlayArgs args = ReadPlayArgs(L);
    FxOne* fxone = FxCacheMan::Instance()->RequestFx(args.path, args.priority);
    if (!fxone)
    {
        LuaDLL::lua_pushnil(L);
        return 1;
    }
    Ostrel::Transform* t = fxone->GetTransform();
    if (args.parent)
        t->SetParent(args.parent->GetTransform(), false);
    t->SetLocalPosition(args.position);
    t->SetLocalRotation(args.rotation);
    fxone->Play2(args.duration, args.lod, args.flags);
    LuaStatic::AddSceneObject2Lua(L, fxone->GetSceneObject());
    return 1;
}

// Differs from PlayFx in two ways: the local scale is set, and the parent decides whether anything
// happens. Without a parent the instance is still returned, but neither placed nor played.
int GameLuaInterface::PlayFxAsChild(lua_State* L)
{
    const PlayArgs args = ReadPlayArgs(L);
    FxOne* fxone = FxCacheMan::Instance()->RequestFx(args.path, args.priority);
    if (!fxone)
    {
        LuaDLL::lua_pushnil(L);
        return 1;
    }
    if (args.parent)
    {
        Ostrel::Transform* t = fxone->GetTransform();
        t->SetParent(args.parent->GetTransform(), false);
        t->SetLocalPosition(args.position);
        t->SetLocalRotation(args.rotation);
        // Replaces whatever scale the instance carried, so that its size follows the parent's
        // scale alone.
        t->SetLocalScale(Ostrel::Vector3::One());
        fxone->Play2(args.duration, args.lod, args.flags);
    }
    LuaStatic::AddSceneObject2Lua(L, fxone->GetSceneObject());
    return 1;
}

int GameLuaInterface::CreateUnusedFxCache(lua_State* L)
{
    const int count = static_cast<int>(LuaDLL::luaL_checkinteger(L, 1));
    FxCacheMan::Instance()->CreateUnusedFxCache(count);
    return 0;
}

int GameLuaInterface::SetParticleSystemEmissionConstant(lua_State* L)
{
    // A null system makes the call do nothing; the rate is still read first.
    Ostrel::ParticleSystem* system = LuaStatic::CheckObj<Ostrel::ParticleSystem>(L, 1);
    const float rate = static_cast<float>(LuaDLL::lua_tonumber(L, 2));
    if (system)
        system->Emission().SetRateOverTime(rate);
    return 0;
}
