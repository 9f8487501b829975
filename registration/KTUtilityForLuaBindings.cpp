// KTUtilityForLua's bound description: its math and flag, and the physics
// queries scripts make in the space of an optional reference object (nil:
// world space). Points convert with the reference's full transform,
// directions with its rotation; distances and radii stay world units. Each
// query reads all its arguments first (argument errors come before any
// query), then clears the stack and returns exactly what it pushes. The
// overlap buffer, the push-out accumulator and the polygon list are static
// and reused; one call at a time, as the one Lua state guarantees.
#include "registration/UtilBindings.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaStatic.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "util/KTOstrelHelper.h"

#include <array>
#include <stdexcept>
#include <vector>

namespace
{

using Ostrel::Collider;
using Ostrel::Physics;
using Ostrel::RaycastHit;
using Ostrel::SceneObject;
using Ostrel::Vector3;

// Answers script queries by reading Lua arguments into C++ values, running a physics or geometry
// test, and pushing the results onto an emptied stack. For the physics queries ReferenceAt picks
// the space, and positions are converted to world space before Physics is asked. Ray and sphere
// casts share PushHit, which converts the hit back and lays it out as the HitShape parameter says.
// The overlap and polygon functions work in static scratch storage that they reset on each call,
// so neither may be re-entered. The binding table at the end gives each function its script name.
constexpr int kOverlapCapacity = 10;

// Entries beyond the count of the latest query are left over from earlier ones and may point to
// colliders that are gone, so only the first count entries may be read.
std::array<Collider*, kOverlapCapacity> s_overlapResults{};
Vector3 s_apartDirection;
std::vector<Vector3>& Vertices()
{
    // Being static, the vector can reuse its storage from one polygon to the next; the caller
    // clears it before filling it.
    static std::vector<Vector3> s_vertices;
    return s_vertices;
}

// Position 1: a scene object or nil; a handle whose object is gone is an
// error, not world space.
SceneObject* ReferenceAt(lua_State* L)
{
    SceneObject* reference = LuaStatic::OptObj<SceneObject>(L, 1);
    // A null pointer alone does not tell nil from a dead handle, so the Lua value is checked as
    // well. A missing argument counts as nil.
    if (reference == nullptr && !LuaDLL::lua_isnoneornil(L, 1))
        throw std::runtime_error("KTUtilityForLua: the reference object is null or destroyed");
    return reference;
}

// Selects how much of a hit is returned. With the found flag, and before the optional transform, a
// hit gives 5 values for Vectors, 9 for RawNumbers and 2 for Simple.
enum class HitShape
{
    Vectors,
    RawNumbers,
    Simple,
};

// Pushes the result of a cast and returns the number of values, which must match the pushes
// exactly because Lua takes that many from the top of the stack. The order is found, distance,
// normal, point, layer, transform, with the parts that do not apply left out.
template <HitShape Shape>
int PushHit(lua_State* L, const SceneObject* reference, bool found, const RaycastHit& hit, bool wantTransform)
{
    LuaDLL::lua_settop(L, 0);
    LuaDLL::lua_pushboolean(L, found);
    // A miss returns a single false. Leaving here also keeps the code below from using
    // hit.collider when no collider was hit.
    if (!found)
        return 1;
    LuaDLL::lua_pushnumber(L, hit.distance);
    int count = 2;
    if constexpr (Shape != HitShape::Simple)
    {
        // The hit is in world space, so normal and point are converted back to the space in which
        // the script gave its origin and direction.
        const Vector3 normal = KTOstrelHelper::ConvertToLocalDirection(reference, hit.normal);
        const Vector3 point = KTOstrelHelper::ConvertToLocalPos(reference, hit.point);
        if constexpr (Shape == HitShape::Vectors)
        {
            LuaStatic::WriteVector3ToLua(L, normal);
            LuaStatic::WriteVector3ToLua(L, point);
            count += 2;
        }
        else
        {
            for (const float value : {normal.x, normal.y, normal.z, point.x, point.y, point.z})
                LuaDLL::lua_pushnumber(L, value);
            // Three numbers for the normal and three for the point; together with found, distance
            // and layer that makes 9, or 10 with the transform.
            count += 6;
        }
        LuaDLL::lua_pushnumber(L, hit.collider->GetSceneObject()->Layer());
        ++count;
    }
    if (wantTransform)
    {
        LuaStatic::AddSceneObject2Lua(L, hit.GetTransform());
        ++count;
    }
    return count;
}

// Raycast(reference, origin, direction, distance, mask, wantTransform).
template <HitShape Shape> int RaycastFromLua(lua_State* L)
{
    SceneObject* reference = ReferenceAt(L);
    const Vector3 origin = LuaStatic::ReadVector3FromLua(L, 2);
    const Vector3 direction = LuaStatic::ReadVector3FromLua(L, 3);
    const float distance = LuaDLL::luaL_checkfloat(L, 4);
    const int mask = LuaDLL::luaL_checkinteger(L, 5);
    // lua_toboolean raises no error and reads nil or a missing argument as false, so scripts may
    // leave this one out.
    const bool wantTransform = LuaDLL::lua_toboolean(L, 6);
    RaycastHit hit;
    const bool found =
        Physics::Raycast(KTOstrelHelper::ConvertToGlobalPos(reference, origin),
                         KTOstrelHelper::ConvertToGlobalDirection(reference, direction), hit, distance, mask);
    return PushHit<Shape>(L, reference, found, hit, wantTransform);
}

// SphereCast(reference, origin, radius, direction, distance, mask,
// wantTransform).
template <HitShape Shape> int SphereCastFromLua(lua_State* L)
{
    SceneObject* reference = ReferenceAt(L);
    const Vector3 origin = LuaStatic::ReadVector3FromLua(L, 2);
    // The radius sits between origin and direction, so the arguments after it are one position
    // higher than in Raycast.
    const float radius = LuaDLL::luaL_checkfloat(L, 3);
    const Vector3 direction = LuaStatic::ReadVector3FromLua(L, 4);
    const float distance = LuaDLL::luaL_checkfloat(L, 5);
    const int mask = LuaDLL::luaL_checkinteger(L, 6);
    const bool wantTransform = LuaDLL::lua_toboolean(L, 7);
    RaycastHit hit;
    const bool found = Physics::SphereCast(KTOstrelHelper::ConvertToGlobalPos(reference, origin), radius,
                                           KTOstrelHelper::ConvertToGlobalDirection(reference, direction),
                                           hit, distance, mask);
    return PushHit<Shape>(L, reference, found, hit, wantTransform);
}

// CheckSphere(reference, centre, radius, mask, triggerMode).
int CheckSphereFromLua(lua_State* L)
{
    SceneObject* reference = ReferenceAt(L);
    const Vector3 center = LuaStatic::ReadVector3FromLua(L, 2);
    const float radius = LuaDLL::luaL_checkfloat(L, 3);
    const int mask = LuaDLL::luaL_checkinteger(L, 4);
    // Scripts pass the trigger mode as the number of the enum value.
    const int triggers = LuaDLL::luaL_checkinteger(L, 5);
    const bool found = Physics::CheckSphere(KTOstrelHelper::ConvertToGlobalPos(reference, center), radius,
                                            mask, static_cast<Ostrel::QueryTriggerInteraction>(triggers));
    LuaDLL::lua_settop(L, 0);
    LuaDLL::lua_pushboolean(L, found);
    return 1;
}

// OverlapSpherePenetration(reference, colliderA, position, forward, radius,
// mask, triggerMode): the unit push-out of A from the colliders it
// penetrates (world space) and the length of their summed push-outs.
int OverlapSpherePenetrationFromLua(lua_State* L)
{
    SceneObject* reference = ReferenceAt(L);
    Collider* a = LuaStatic::OptObj<Collider>(L, 2);
    const Vector3 position = LuaStatic::ReadVector3FromLua(L, 3);
    const Vector3 forward = LuaStatic::ReadVector3FromLua(L, 4);
    const float radius = LuaDLL::luaL_checkfloat(L, 5);
    const int mask = LuaDLL::luaL_checkinteger(L, 6);
    const int triggers = LuaDLL::luaL_checkinteger(L, 7);

    const Vector3 world = KTOstrelHelper::ConvertToGlobalPos(reference, position);
    const int count =
        Physics::OverlapSphereNonAlloc(world, radius, s_overlapResults.data(), kOverlapCapacity, mask,
                                       static_cast<Ostrel::QueryTriggerInteraction>(triggers));
    // The sum is static, so it must start from zero or the push-outs of the previous call would
    // leak into this one.
    s_apartDirection = Vector3::Zero();
    const Ostrel::Quaternion rotationA = Ostrel::Quaternion::LookRotation(forward, Vector3::Up());
    for (int i = 0; i < count; ++i)
    {
        Collider* b = s_overlapResults[static_cast<std::size_t>(i)];
        // A's own collider can be among the results when it lies within the sphere; without this
        // skip it would be pushed out of itself.
        if (b == a)
            continue;
        const Ostrel::Transform* placeB = b->GetSceneObject()->GetTransform();
        Vector3 direction;
        float distance = 0.0f;
        // A is tested at the position and rotation given by the script, not at its current
        // transform, while B is taken where it stands. A script can therefore try a placement
        // before moving there.
        if (Physics::ComputePenetration(a, world, rotationA, b, placeB->Position(), placeB->Rotation(),
                                        direction, distance))
            s_apartDirection += direction * distance;
    }
    LuaDLL::lua_settop(L, 0);
    // The length is taken before normalising, as both are returned. Push-outs of 0.3 along x and
    // 0.4 along z sum to (0.3, 0, 0.4), giving length 0.5 and direction (0.6, 0, 0.8).
    const float length = s_apartDirection.Magnitude();
    // With no penetration, or with push-outs that cancel out, the length is 0; the guard avoids
    // dividing by it, and the script gets a zero vector and 0.
    if (length > 0.0f)
        s_apartDirection /= length;
    LuaStatic::WriteVector3ToLua(L, s_apartDirection);
    LuaDLL::lua_pushnumber(L, length);
    return 2;
}

// IsInsidePolygon(point, polygon): a crossing test in the x-z plane.
int IsInsidePolygonFromLua(lua_State* L)
{
    const Vector3 point = LuaStatic::ReadVector3FromLua(L, 1);
    LuaDLL::luaL_checktype(L, 2, LUA_TTABLE);
    std::vector<Vector3>& vertices = Vertices();
    vertices.clear();
    const int n = LuaDLL::lua_rawlen(L, 2);
    for (int k = 1; k <= n; ++k)
    {
        LuaDLL::lua_pushinteger(L, k);
        // Replaces the pushed key with the table's element, which is read at the top of the stack
        // and popped, so the stack does not grow with the number of vertices.
        LuaDLL::lua_gettable(L, 2);
        vertices.push_back(LuaStatic::ReadVector3FromLua(L, -1));
        LuaDLL::lua_pop(L, 1);
    }
    // Only now may the stack be cleared, because the loop above needed the table at position 2.
    LuaDLL::lua_settop(L, 0);
    bool inside = false;
    const float px = point.x;
    const float pz = point.z;
    // j trails i by one and starts at the last vertex, so the closing edge is tested too. An empty
    // polygon skips the loop and gives false.
    for (int i = 0, j = n - 1; i < n; j = i++)
    {
        const float xi = vertices[static_cast<std::size_t>(i)].x;
        const float zi = vertices[static_cast<std::size_t>(i)].z;
        const float xj = vertices[static_cast<std::size_t>(j)].x;
        const float zj = vertices[static_cast<std::size_t>(j)].z;
        // One end must be strictly below pz and the other at or above it. A vertex exactly at pz
        // is thus not counted twice where an edge passes through it, and horizontal edges never
        // get here, so zj - zi below is not zero. The x test skips edges wholly to the right of
        // the point.
        if (((zi < pz && zj >= pz) || (zj < pz && zi >= pz)) && (xi <= px || xj <= px))
        {
            // The x at which the edge crosses the line z = pz. For the square (0,0), (4,0), (4,4),
            // (0,4) and the point (2,2), the left edge crosses at 0 and flips the flag once, the
            // right edge is skipped by the x test, and the point is inside.
            const float x = xi + (xj - xi) * ((pz - zi) / (zj - zi));
            // The comparison is strict, so in that square a point on the left edge counts as
            // outside and one on the right edge as inside.
            if (x < px)
                inside = !inside;
        }
    }
    LuaDLL::lua_pushboolean(L, inside);
    return 1;
}

// Wraps the static flag in a function so that it can be bound with StaticMethod; it is read anew
// on each call.
bool VersionFlag()
{
    return KTUtilityForLua::versionFlag_MovemapCast_SortBugFixed;
}

} // namespace

// The HitShape given here fixes which values a script receives under each name, so changing one
// breaks scripts that unpack the results by position.
KT_BIND_CLASS(KTUtilityForLua, HostObject, "KTUtilityForLua", true,
              LuaBind::StaticMethod<&KTUtilityForLua::DeltaAngle>("DeltaAngle"),
              LuaBind::StaticMethod<&KTUtilityForLua::DeltaRadAngle>("DeltaRadAngle"),
              LuaBind::StaticMethod<&KTUtilityForLua::LerpAngle>("LerpAngle"),
              LuaBind::StaticMethod<&KTUtilityForLua::LerpAngles>("LerpAngles"),
              LuaBind::StaticMethod<&KTUtilityForLua::Vector3Angle>("Vector3Angle"),
              LuaBind::StaticMethod<&KTUtilityForLua::Vector3Lerp>("Vector3Lerp"),
              LuaBind::StaticMethod<&KTUtilityForLua::Vector3Slerp>("Vector3Slerp"),
              LuaBind::StaticMethod<&KTUtilityForLua::LerpDir>("LerpDir"),
              LuaBind::StaticMethod<&KTUtilityForLua::SmoothLerpDir>("SmoothLerpDir"),
              LuaBind::StaticMethod<&VersionFlag>("get_versionFlag_MovemapCast_SortBugFixed"),
              LuaBind::Function("Raycast", &LuaCFunction<&RaycastFromLua<HitShape::Vectors>>),
              LuaBind::Function("RaycastRawVec", &LuaCFunction<&RaycastFromLua<HitShape::RawNumbers>>),
              LuaBind::Function("RaycastSimple", &LuaCFunction<&RaycastFromLua<HitShape::Simple>>),
              LuaBind::Function("SphereCast", &LuaCFunction<&SphereCastFromLua<HitShape::Vectors>>),
              LuaBind::Function("SphereCastRawVec", &LuaCFunction<&SphereCastFromLua<HitShape::RawNumbers>>),
              LuaBind::Function("CheckSphere", &LuaCFunction<&CheckSphereFromLua>),
              LuaBind::Function("OverlapSpherePenetration", &LuaCFunction<&OverlapSpherePenetrationFromLua>),
              LuaBind::Function("IsInsidePolygon", &LuaCFunction<&IsInsidePolygonFromLua>));
