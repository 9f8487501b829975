// The world-object functions of the "GameUtil" library (the component bound
// to a Lua object, its regions and four-legged mode, the head-text switch),
// ground heights and movement settings, and a little vector math. Object
// arguments marked as handles are read from their userdata; one that names
// no live object, or an object without the needed component, raises the
// handle error (the traceback of "Lua traceback:").
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaStatic.h"
#include "scriptlib/GameLuaConventions.h"
#include "scriptlib/GameLuaInterface.h"
#include "scriptlib/HandleObject.h"
#include "util/KTUtility.h"
#include "world/KTFenceingMesh.h"
#include "world/KTObjectComponent.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

constexpr float kDegreesToRadians = 0.017453292f;

// The scene object of the handle at index: null when the handle names no
// live object.
Ostrel::SceneObject* HandleSceneObject(lua_State* L, int index, const char* func)
{
    return HandleObject<Ostrel::SceneObject>(L, index, func, "SceneObject");
}

// The component of the handle's scene object; the handle error without one.
KTObjectComponent& HandleComponent(lua_State* L, int index, const char* func)
{
    Ostrel::SceneObject* obj = HandleSceneObject(L, index, func);
    KTObjectComponent* component = obj != nullptr ? obj->GetComponent<KTObjectComponent>() : nullptr;
    if (component == nullptr)
        LuaStatic::ThrowWithTraceback(L, "Lua traceback:");
    return *component;
}

Ostrel::Vector3 Flat(Ostrel::Vector3 v)
{
    v.y = 0.0f;
    return v;
}

} // namespace

int GameLuaInterface::AddKTObjectComponent(lua_State* L)
{
    LuaDLL::lua_pushvalue(L, 1);
    const int ref = LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX);
    Ostrel::SceneObject* obj = nullptr;
    try
    {
        obj = HandleSceneObject(L, 2, "AddKTObjectComponent");
    }
    catch (...)
    {
        LuaDLL::luaL_unref(L, LUA_REGISTRYINDEX, ref);
        throw;
    }
    if (obj == nullptr)
    {
        // The reference goes with the failed call.
        LuaDLL::luaL_unref(L, LUA_REGISTRYINDEX, ref);
        LuaStatic::ThrowWithTraceback(L, "Lua traceback:");
    }
    KTObjectComponent* component = obj->AddComponent<KTObjectComponent>();
    component->InitObjRef(ref, LuaDLL::lua_toboolean(L, 3));
    return LuaStatic::AddSceneObject2Lua(L, component);
}

int GameLuaInterface::SetKTObjectComponentFourfeet(lua_State* L)
{
    constexpr const char* kFunc = "SetKTObjectComponentFourfeet";
    if (!LuaDLL::lua_isuserdata(L, 1))
        GameLuaConventions::ThrowParamError(kFunc, 1, "sceneobject");
    if (!LuaDLL::lua_isboolean(L, 2))
        GameLuaConventions::ThrowParamError(kFunc, 2, "boolean");
    HandleComponent(L, 1, kFunc).IsFourfeet = LuaDLL::lua_toboolean(L, 2);
    return 0;
}

int GameLuaInterface::AddRegion(lua_State* L)
{
    KTObjectComponent& component = HandleComponent(L, 1, "AddRegion");
    component.AddRegion(LuaDLL::lua_tointeger(L, 2), LuaDLL::lua_tofloat(L, 3), LuaDLL::lua_tofloat(L, 4),
                        LuaDLL::lua_tofloat(L, 5), LuaDLL::lua_tofloat(L, 6));
    return 0;
}

int GameLuaInterface::ClearRegions(lua_State* L)
{
    HandleComponent(L, 1, "ClearRegions").ClearRegions();
    return 0;
}

int GameLuaInterface::EnableHudText(lua_State* L)
{
    KTObjectComponent::EnableHudText = LuaDLL::lua_toboolean(L, 1);
    return 0;
}

int GameLuaInterface::CreateFencingMesh(lua_State* L)
{
    Ostrel::SceneObject* obj = HandleSceneObject(L, 1, "CreateFencingMesh");
    if (obj == nullptr)
        LuaStatic::ThrowWithTraceback(L, "Lua traceback:");
    std::vector<Ostrel::Vector3> points;
    if (LuaDLL::lua_istable(L, 2))
    {
        const auto count = static_cast<int>(LuaDLL::lua_rawlen(L, 2));
        points.reserve(static_cast<std::size_t>(count));
        for (int k = 1; k <= count; ++k)
        {
            LuaDLL::lua_rawgeti(L, 2, k);
            points.push_back(LuaStatic::ReadVector3FromLua(L, LuaDLL::lua_gettop(L)));
            LuaDLL::lua_pop(L, 1);
        }
    }
    KTFenceingMesh::CreateMesh(obj, points);
    return 0;
}

int GameLuaInterface::GetSupportPlaneHeight(lua_State* L)
{
    const Ostrel::SceneObject* reference = LuaStatic::OptObj<Ostrel::SceneObject>(L, 1);
    LuaDLL::luaL_checktype(L, 2, LUA_TTABLE);
    const Ostrel::Vector3 position = LuaStatic::ReadVector3FromLua(L, 2);
    LuaDLL::lua_pushnumber(L, static_cast<double>(KTUtility::GetSupportPlaneHeight(reference, position)));
    return 1;
}

int GameLuaInterface::SetMoveIgnoreHeight(lua_State* L)
{
    KTUtility::ignoreHeight = LuaDLL::lua_tofloat(L, 1);
    return 0;
}

int GameLuaInterface::SetMoveClimbAngle(lua_State* L)
{
    // In single precision, as the setting is kept.
    KTUtility::climbAngle = LuaDLL::lua_tofloat(L, 1) * kDegreesToRadians;
    return 0;
}

int GameLuaInterface::Distance(lua_State* L)
{
    const Ostrel::Vector3 a = LuaStatic::ReadVector3FromLua(L, 1);
    const Ostrel::Vector3 b = LuaStatic::ReadVector3FromLua(L, 2);
    LuaDLL::lua_pushnumber(L, static_cast<double>(Ostrel::Vector3::Distance(a, b)));
    return 1;
}

int GameLuaInterface::DistanceH(lua_State* L)
{
    const Ostrel::Vector3 a = Flat(LuaStatic::ReadVector3FromLua(L, 1));
    const Ostrel::Vector3 b = Flat(LuaStatic::ReadVector3FromLua(L, 2));
    LuaDLL::lua_pushnumber(L, static_cast<double>(Ostrel::Vector3::Distance(a, b)));
    return 1;
}

int GameLuaInterface::Lerp(lua_State* L)
{
    const Ostrel::Vector3 a = LuaStatic::ReadVector3FromLua(L, 1);
    const Ostrel::Vector3 b = LuaStatic::ReadVector3FromLua(L, 2);
    const float t = std::clamp(static_cast<float>(LuaDLL::lua_tonumber(L, 3)), 0.0f, 1.0f);
    LuaStatic::WriteVector3ToLua(L, Ostrel::Vector3::Lerp(a, b, t));
    return 1;
}
