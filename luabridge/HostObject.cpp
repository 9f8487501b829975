// The root of the host objects and its descriptor, "Core.Object", with the
// Lua functions every handle reaches through the chain of base-class
// tables: unbind, unlink, _Get_ and _Set_ (members by name through the
// reflection path) and the read-only property isnil.
#include "luabridge/HostObject.h"

#include "luabridge/LuaBind.h"
#include "luabridge/reflection/ReflectionUtils.h"
#include "luabridge/reflection/ReflectionValue.h"

namespace
{

int UnbindBody(lua_State*)
{
    return 0;
}

// Forgets the handle of the object at 1; the object's next push makes a new
// one.
int UnlinkBody(lua_State* L)
{
    const HostValue object = LuaStatic::CheckObj<HostValue>(L, 1);
    if (const ObjectRef* reference = object.TryGet<ObjectRef>())
        LuaStatic::RemoveObjRefByObject(*reference);
    return 0;
}

int GetBody(lua_State* L)
{
    const HostValue object = LuaStatic::CheckObj<HostValue>(L, 1);
    ReflectionValue::PushObject(
        L, LuaReflection::ReflectionUtils::ReflectionGetValue(object, *LuaDLL::luaL_checkstring(L, 2)));
    return 1;
}

int SetBody(lua_State* L)
{
    const HostValue object = LuaStatic::CheckObj<HostValue>(L, 1);
    const KTString name = LuaDLL::luaL_checkstring(L, 2);
    LuaReflection::ReflectionUtils::ReflectionSetValue(object, *name, LuaStatic::OptObj<HostValue>(L, 3));
    return 0;
}

// True unless the value is a known handle of an object that is not null
// (a destroyed engine object reads as null).
int IsNilBody(lua_State* L)
{
    ObjectRef object;
    const bool known =
        LuaDLL::lua_type(L, 1) == LUA_TUSERDATA && LuaStatic::RawGetObj(LuaDLL::lua_touserdata(L, 1), object);
    LuaDLL::lua_pushboolean(L, !known || object.IsNull());
    return 1;
}

constexpr auto kRootMemberTable = LuaBind::MakeMembers(
    "Core.Object", LuaBind::Function("unbind", &LuaCFunction<&UnbindBody>),
    LuaBind::Function("unlink", &LuaCFunction<&UnlinkBody>),
    LuaBind::Function("_Get_", &LuaCFunction<&GetBody>), LuaBind::Function("_Set_", &LuaCFunction<&SetBody>),
    LuaBind::Function("get_isnil", &LuaCFunction<&IsNilBody>));
constexpr auto kRootMembers = LuaBind::Trim<kRootMemberTable.count>(kRootMemberTable);

} // namespace

constinit const HostType HostTypeOf<HostObject>::info{"Core.Object", nullptr, HostType::Kind::Reference, true,
                                                      kRootMembers};

[[maybe_unused]] static const bool s_rootEnrolled = HostType::Enrol(typeid(HostObject), TypeOf<HostObject>());

const HostType& HostObject::GetHostType() const
{
    return TypeOf<HostObject>();
}
