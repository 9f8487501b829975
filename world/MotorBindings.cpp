// The motors' bound classes and their three hand-written Lua functions
// (Motor.Fly, MultiPointMotor.Fly, ProjectileMotor.Projectile): destinations
// as Lua vectors or scene objects, callbacks turned into registry
// references. Every argument is checked before a reference is taken, so a
// refused call starts nothing and holds nothing.
#include "luabridge/LuaBind.h"
#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaException.h"
#include "luabridge/LuaStatic.h"
#include "platform/engine/SceneObject.h"
#include "world/FxOne.h"
#include "world/Motor.h"
#include "world/MultiPointMotor.h"

#include <optional>
#include <vector>

namespace
{

// Refuses a value at index that is neither absent, nil nor a function.
void CheckOptionalCallback(lua_State* L, int index)
{
    // Absent and nil both pass, because TakeCallback turns either into NoRef.
    if (!LuaDLL::lua_isnoneornil(L, index) && !LuaDLL::lua_isfunction(L, index))
        throw LuaArgError(index, "function", LuaArgError::Kind::ExpectedType);
}

// The number at index; the bridge's argument error when there is none.
float CheckNumber(lua_State* L, int index)
{
    // Lua also accepts a string that converts to a number here, so "2.5" passes and is read as
    // 2.5.
    if (!LuaDLL::lua_isnumber(L, index))
        throw LuaArgError(index, "number", LuaArgError::Kind::ExpectedType);
    return static_cast<float>(LuaDLL::lua_tonumber(L, index));
}

// A registry reference to the function at index; NoRef for none or nil.
int TakeCallback(lua_State* L, int index)
{
    // luaL_ref would answer nil with its own marker, which differs from NoRef and would later be
    // treated as a held callback.
    if (LuaDLL::lua_isnoneornil(L, index))
        return MotorCallback::NoRef;
    // luaL_ref pops the value it stores, so it is given a copy and the argument stays at its
    // index.
    LuaDLL::lua_pushvalue(L, index);
    return LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX);
}

// Lua arguments: motor, start, destination, duration, callback. The type of the third selects the
// Fly overload: a table is a fixed point, a scene object is followed through its transform.
int MotorFlyBody(lua_State* L)
{
    Motor& motor = LuaStatic::CheckRequiredObj<Motor>(L, 1);
    const Ostrel::Vector3 from = LuaStatic::ReadVector3FromLua(L, 2);
    std::optional<Ostrel::Vector3> destPos;
    Ostrel::Transform* dest = nullptr;
    if (LuaDLL::lua_istable(L, 3))
        destPos = LuaStatic::ReadVector3FromLua(L, 3);
    else if (LuaDLL::lua_isuserdata(L, 3))
        dest = LuaStatic::CheckRequiredObj<Ostrel::SceneObject>(L, 3).GetTransform();
    else
        LuaStatic::ThrowWithTraceback(L, "Motor.Fly #3 must be KT.Vector3 or SceneObject");
    const float duration = static_cast<float>(LuaDLL::lua_tonumber(L, 4));
    // The callback is mandatory here, unlike those of the other two functions, so nil is refused
    // too.
    if (!LuaDLL::lua_isfunction(L, 5))
        LuaStatic::ThrowWithTraceback(L, "Motor.Fly #5 must be function");
    const int ref = TakeCallback(L, 5);
    if (destPos)
        motor.Fly(from, *destPos, duration, ref);
    else
        motor.Fly(from, dest, duration, ref);
    return 0;
}

// Lua arguments: motor, effect, reference object or nil, start, waypoint array, stop distance,
// duration, stay time, then optional arrive, finish and clean-up callbacks.
int MultiPointMotorFlyBody(lua_State* L)
{
    MultiPointMotor& motor = LuaStatic::CheckRequiredObj<MultiPointMotor>(L, 1);
    FxOne& fxOne = LuaStatic::CheckRequiredObj<FxOne>(L, 2);
    Ostrel::SceneObject* referenceObj =
        LuaDLL::lua_isnoneornil(L, 3) ? nullptr : &LuaStatic::CheckRequiredObj<Ostrel::SceneObject>(L, 3);
    const Ostrel::Vector3 from = LuaStatic::ReadVector3FromLua(L, 4);
    if (!LuaDLL::lua_istable(L, 5))
        throw LuaArgError(5, "table", LuaArgError::Kind::ExpectedType);
    const auto n = static_cast<int>(LuaDLL::lua_rawlen(L, 5));
    std::optional<std::vector<Ostrel::Vector3>> points;
    std::optional<std::vector<Ostrel::Transform*>> transforms;
    // The first vector or object creates its array at full length and the rest are filled in by
    // index. A list such as {vector, object} therefore leaves both arrays set, which the test
    // after the loop refuses. A nil element counts as an object and goes to the required-object
    // check.
    for (int k = 1; k <= n; ++k)
    {
        LuaDLL::lua_rawgeti(L, 5, k);
        // An absolute index keeps pointing at the element even if a reader pushes further values.
        const int top = LuaDLL::lua_gettop(L);
        if (LuaDLL::lua_istable(L, top))
        {
            if (!points)
                points.emplace(static_cast<std::size_t>(n));
            (*points)[static_cast<std::size_t>(k - 1)] = LuaStatic::ReadVector3FromLua(L, top);
        }
        else
        {
            if (!transforms)
                transforms.emplace(static_cast<std::size_t>(n), nullptr);
            (*transforms)[static_cast<std::size_t>(k - 1)] =
                LuaStatic::CheckRequiredObj<Ostrel::SceneObject>(L, top).GetTransform();
        }
        // Without this pop, leftover waypoints would pile up above the arguments, and a call that
        // omits its callbacks would find them at indexes 9 to 11.
        LuaDLL::lua_pop(L, 1);
    }
    if (points && transforms)
        throw LuaArgError(5, "can not be mixed Transform and Vector3");
    const auto stopDistance = CheckNumber(L, 6);
    const auto duration = CheckNumber(L, 7);
    const auto stayTime = CheckNumber(L, 8);
    // All three are checked before the first is taken, since a throw between two TakeCallback
    // calls would strand the earlier reference.
    for (int index = 9; index <= 11; ++index)
        CheckOptionalCallback(L, index);
    const int arrive = TakeCallback(L, 9);
    const int finish = TakeCallback(L, 10);
    const int cleanup = TakeCallback(L, 11);
    // An empty table sets neither array, so the vector overload receives null, logs its error and
    // starts no flight.
    if (transforms)
        motor.Fly(&fxOne, referenceObj, from, &*transforms, stopDistance, duration, stayTime, arrive, finish,
                  cleanup);
    else
        motor.Fly(&fxOne, referenceObj, from, points ? &*points : nullptr, stopDistance, duration, stayTime,
                  arrive, finish, cleanup);
    return 0;
}

// Lua arguments: motor, effect, start, forward, destination and duration at 1 to 6, then the
// finish and clean-up callbacks at 8 and 9. Index 7 is not read. The destination must be a vector,
// as the arc is computed once.
int ProjectileBody(lua_State* L)
{
    ProjectileMotor& motor = LuaStatic::CheckRequiredObj<ProjectileMotor>(L, 1);
    FxOne& fxOne = LuaStatic::CheckRequiredObj<FxOne>(L, 2);
    const Ostrel::Vector3 from = LuaStatic::ReadVector3FromLua(L, 3);
    const Ostrel::Vector3 forward = LuaStatic::ReadVector3FromLua(L, 4);
    const Ostrel::Vector3 destPos = LuaStatic::ReadVector3FromLua(L, 5);
    const auto duration = CheckNumber(L, 6);
    CheckOptionalCallback(L, 8);
    CheckOptionalCallback(L, 9);
    const int finish = TakeCallback(L, 8);
    const int cleanup = TakeCallback(L, 9);
    motor.Projectile(&fxOne, from, forward, destPos, duration, finish, cleanup);
    return 0;
}

} // namespace

KT_BIND_CLASS(Motor, Ostrel::Behaviour, "Motor", true, LuaBind::Function("Fly", &LuaCFunction<&MotorFlyBody>),
              LuaBind::Method<&Motor::GetDestPos>("GetDestPos"));
KT_BIND_CLASS(LinearMotor, Motor, "LinearMotor", true);
KT_BIND_CLASS(ProjectileMotor, Motor, "ProjectileMotor", true,
              LuaBind::Function("Projectile", &LuaCFunction<&ProjectileBody>),
              LuaBind::Method<&ProjectileMotor::CleanupMove>("CleanupMove"));
// MultiPointMotor derives from Behaviour rather than Motor, so its Fly is a separate function with
// its own argument order.
KT_BIND_CLASS(MultiPointMotor, Ostrel::Behaviour, "MultiPointMotor", true,
              LuaBind::Function("Fly", &LuaCFunction<&MultiPointMotorFlyBody>),
              LuaBind::Method<&MultiPointMotor::GetPointCount>("GetPointCount"),
              LuaBind::Method<&MultiPointMotor::GetPoint>("GetPoint"),
              LuaBind::Method<&MultiPointMotor::GetRadius>("GetRadius"),
              LuaBind::Method<&MultiPointMotor::GetPointPlannedTime>("GetPointPlannedTime"));
