// Descriptors and Lua members of the engine stand-in's types. The vectors and
// the rectangle usually cross in their table or expanded forms and are not
// registered as classes; the rotation, colour, box, matrix, ray and hit are,
// with their constructors, fields and static helpers (boxed copies, like
// every value type: a hit read by Lua keeps its collider by a weak handle). The object classes forward one
// engine member each; the destroy functions also make the bridge forget the
// destroyed object's handle.
#include "luabridge/EngineHostTypes.h"

#include "luabridge/AnimatorOverrideLuaFunctions.h"
#include "luabridge/AudioHostTypes.h"
#include "luabridge/EngineCoreHostTypes.h"
#include "luabridge/HostObject.h"
#include "luabridge/LuaBind.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/NoAllocLuaFunctions.h"
#include "luabridge/SceneObjectLuaFunctions.h"
#include "luabridge/SpriteAtlasLuaFunctions.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Scene.h"
#include "util/ArgumentErrors.h"
#include "util/OstrelExtensions.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using namespace Ostrel;

// Forms of the engine members that Lua calls with fewer arguments.
SceneObject* CreateSceneObject(const std::string& name)
{
    // Default arguments are no part of a function pointer's type, so binding Create itself asks
    // Lua for its full parameter list. This wrapper adds the form with the name alone, and
    // SceneObject registers both as constructors.
    return SceneObject::Create(name);
}

// The one-argument form of Transform::SetParent, which leaves the rest to the engine's defaults.
// It serves both as the setter of the parent property, which can pass a single value, and as the
// short overload of SetParent. The full form is bound beside it, so a script can still give the
// other argument.
void SetParentKeepingWorld(Transform& transform, Transform* parent)
{
    // The parent may be null and goes on as it is; the target is a reference, so there is nothing
    // to test here.
    transform.SetParent(parent);
}

// Object.Destroy and Object.DestroyImmediate: once the engine has taken the
// object (destroyed now or at the end of the frame; an object it refuses
// stays), the bridge forgets its handle, which reads as null from then on.
template <void (*DestroyObject)(Object*)> void DestroyFromLua(Object* obj)
{
    // A nil from Lua has no key to forget, and KeyOf below dereferences the pointer, so the call
    // ends here without an error.
    if (obj == nullptr)
        return;
    // Taken first: DestroyImmediate may free the object.
    const Handle<Object> held(obj);
    // The key is worked out from the live object and kept by value. After DestroyObject the
    // pointer may dangle, so this line cannot move below it.
    const ObjectRef::Key key = ObjectRef::KeyOf(*obj);
    // From here on obj must not be read. What became of the object is asked through held, which
    // reads null once the object is gone.
    DestroyObject(obj);
    // Three outcomes are told apart: the object is gone (held is null), it waits for the end of
    // the frame (marked), or the engine refused it (neither). The handle is dropped in the first
    // two cases. The null test has to stand first, as the second half dereferences held.
    if (held.Get() == nullptr || held->IsMarkedForDestroy())
        LuaStatic::RemoveDestroyedObject(key);
}

// The quaternion operator and its numbers-only forms.
int QuaternionMul(lua_State* L)
{
    // Lua also calls __mul when just the right operand has the metamethod, so for 2 * q argument 1
    // is the number 2. For this reason the left operand is read through the checking form and not
    // taken to be a quaternion.
    const Quaternion q = LuaStatic::CheckObj<Quaternion>(L, 1);
    // The second operand's Lua type picks the product. Rotations cross as userdata and vectors as
    // tables, so q * q gives a boxed quaternion and q * {x, y, z} gives a rotated vector table.
    // Numbers, strings and nil end in the error.
    const int type = LuaDLL::lua_type(L, 2);
    if (type == LUA_TUSERDATA)
        LuaStatic::AddValue(L, q * LuaStatic::CheckObj<Quaternion>(L, 2));
    else if (type == LUA_TTABLE)
        LuaStatic::WriteVector3ToLua(L, q * LuaStatic::ReadVector3FromLua(L, 2));
    else
        LuaStatic::ThrowWithTraceback(L, "Quaternion_mul #2 must be Quaternion or table");
    // One result in both cases, either the boxed rotation or the vector table.
    return 1;
}

// Reads a rotation spread over four neighbouring stack slots, beginning at index: 1 covers slots 1
// to 4, and 5 covers slots 5 to 8. A missing or non-numeric slot raises Lua's argument error,
// while a string that reads as a number is accepted. The values are not normalised, so a script
// that passes a non-unit rotation gets it used as given.
Quaternion CheckQuaternionAt(lua_State* L, int index)
{
    // C++ does not fix the order in which these four reads happen. That does no harm, because they
    // address absolute slots and pop nothing; at most it changes which of several bad arguments is
    // reported.
    return Quaternion(static_cast<float>(LuaDLL::luaL_checknumber(L, index)),
                      static_cast<float>(LuaDLL::luaL_checknumber(L, index + 1)),
                      static_cast<float>(LuaDLL::luaL_checknumber(L, index + 2)),
                      static_cast<float>(LuaDLL::luaL_checknumber(L, index + 3)));
}

// Rotates a vector with numbers on both sides of the call: arguments 1 to 4 are the rotation, 5 to
// 7 the vector, and three numbers come back. No table or userdata is made for the arguments or the
// result, which is what sets it apart from the __mul operator.
int ExpandMultiplyVector(lua_State* L)
{
    const Quaternion q = CheckQuaternionAt(L, 1);
    // The vector starts at slot 5, right after the four rotation components; a change in the width
    // of the rotation would shift these three indices as well.
    const Vector3 v(static_cast<float>(LuaDLL::luaL_checknumber(L, 5)),
                    static_cast<float>(LuaDLL::luaL_checknumber(L, 6)),
                    static_cast<float>(LuaDLL::luaL_checknumber(L, 7)));
    // The rotation must stay on the left, since the product with a vector is defined in that
    // order, as in the operator above.
    LuaStatic::ExpandWriteVector3ToLua(L, q * v);
    // Lua takes this many values from the top of the stack as results, so the count has to match
    // the components just written. The seven arguments beneath them are dropped.
    return 3;
}

// The numbers-only product of two rotations: eight arguments in, four results out. Arguments 1 to
// 4 are the left factor and 5 to 8 the right one. Rotations do not commute, so swapping the two
// groups gives a different rotation.
int ExpandMultiplyQuaternion(lua_State* L)
{
    const Quaternion a = CheckQuaternionAt(L, 1);
    const Quaternion b = CheckQuaternionAt(L, 5);
    LuaStatic::ExpandWriteQuaternionToLua(L, a * b);
    // The four components of the product, left on the stack as separate numbers.
    return 4;
}

// Physics.RayCastByVec(origin, direction, distance, mask): the arguments
// read without checks (nil reads as zero), nothing on a miss, else true and
// a table of the hit.
Vector3 VectorOrZeroAt(lua_State* L, int index)
{
    // True both for an explicit nil and for an index past the last argument, so neither reaches
    // the table reader.
    return LuaDLL::lua_isnoneornil(L, index) ? Vector3::Zero() : LuaStatic::ReadVector3FromLua(L, index);
}

// Casts a ray given as plain vectors and describes the hit as a plain table, so the script needs
// neither a Ray nor a RaycastHit object. The results are built by hand on the Lua stack, and their
// order and count are part of what scripts rely on.
int RayCastByVec(lua_State* L)
{
    // The count includes explicit nils: a call with (origin, nil, 10, nil) has four arguments and
    // passes, while (origin, direction, 10) has three and is refused. A caller must therefore
    // write the mask out even when it is nil.
    if (LuaDLL::lua_gettop(L) < 4)
        LuaStatic::ThrowWithTraceback(L, "RayCastByVec must be >= 4 params");
    const Vector3 origin = VectorOrZeroAt(L, 1);
    const Vector3 direction = VectorOrZeroAt(L, 2);
    // Distance and mask are converted, not checked, so a nil here does not raise an error but
    // becomes zero and is used as such.
    const float distance = LuaDLL::lua_tofloat(L, 3);
    const int mask = LuaDLL::lua_tointeger(L, 4);
    RaycastHit hit;
    // Returning before anything is pushed gives the script no values at all. With local ok, hit =
    // RayCastByVec(...) both variables are then nil, and the usual test of ok still works because
    // nil counts as false.
    if (!Physics::Raycast(origin, direction, hit, distance, mask))
        return 0;
    // Pushed before the table, so that it becomes the first result and the table the second.
    LuaDLL::lua_pushboolean(L, true);
    // The table stays on top between the steps below. A pushed value moves it to index -2, and
    // lua_setfield pops that value again, so the same index holds for the next field. An extra
    // push without its pop would send the later fields to the wrong place.
    LuaDLL::lua_newtable(L);
    LuaStatic::WriteVector3ToLua(L, hit.barycentricCoordinate);
    LuaDLL::lua_setfield(L, -2, "barycentricCoordinate");
    // The collider crosses as an object reference, unlike the vectors around it, which are written
    // out as tables of their numbers.
    LuaStatic::AddSceneObject2Lua(L, hit.collider);
    LuaDLL::lua_setfield(L, -2, "collider");
    LuaDLL::lua_pushnumber(L, hit.distance);
    LuaDLL::lua_setfield(L, -2, "distance");
    LuaStatic::WriteVector3ToLua(L, hit.normal);
    LuaDLL::lua_setfield(L, -2, "normal");
    LuaStatic::WriteVector3ToLua(L, hit.point);
    LuaDLL::lua_setfield(L, -2, "point");
    // The boolean and the table. The table has five keys; the transform and triangleIndex that the
    // RaycastHit class offers are not among them, so scripts that need those go through Raycast
    // with a Ray.
    return 2;
}

// Object.Instantiate(original): a new tree of an object template, or a copy
// of a live scene object at its world placement; null for anything else.
SceneObject* InstantiateTemplate(Object* original)
{
    // A dynamic_cast of a null pointer gives null, so a nil original fails this test and the next
    // and ends at the final return without a test of its own.
    if (const auto* objectTemplate = dynamic_cast<const ObjectTemplate*>(original))
        return Instantiate(objectTemplate);
    // No parent is given, and the last argument asks for the world placement, so a copy of a
    // nested object does not land at the bare local coordinates it had under its parent.
    if (const auto* sceneObject = dynamic_cast<const SceneObject*>(original))
        return Instantiate(sceneObject, nullptr, true);
    // Reached for nil and for engine objects that are neither templates nor scene objects, such as
    // a component or a texture. The script gets null and no error, so it has to test the result.
    return nullptr;
}

// A plain function with one string parameter, in the shape the binder takes. The engine's answer
// is passed on unchanged, also for a name that no layer has.
int NameToLayer(const std::string& name)
{
    return LayerMask::NameToLayer(name);
}

// LayerMask.GetMask(name, ...): every argument must be a string; a name no
// layer has adds nothing, and no names give 0.
int GetMaskFromLua(lua_State* L)
{
    // The number of names is whatever the script passed, which is why this is written against the
    // Lua stack and not bound as an ordinary method. With no arguments the loop is skipped and an
    // empty list goes to the engine.
    const int count = LuaDLL::lua_gettop(L);
    // The views point into Lua's own string memory and copy nothing. They stay valid because the
    // arguments remain on the stack, and so cannot be collected, until this function returns.
    std::vector<std::string_view> names;
    names.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i)
    {
        // The strict type test must come before the conversion. Lua_tolstring would accept a
        // number and turn the stack slot itself into a string, so GetMask(5) would pass as the
        // name "5".
        LuaDLL::luaL_checktype(L, i, LUA_TSTRING);
        std::size_t length = 0;
        // The length is taken from Lua and not searched for, so a name with a zero byte inside is
        // compared whole.
        const char* text = LuaDLL::lua_tolstring(L, i, &length);
        names.emplace_back(text, length);
    }
    // The combined mask goes back as a plain integer, the form in which RayCastByVec takes its
    // mask argument.
    LuaDLL::lua_pushinteger(L, LayerMask::GetMask(names));
    return 1;
}

// The ray's direction stays a unit vector, as the constructor makes it.
Vector3 RayDirection(const Ray& ray)
{
    return ray.direction;
}

// The setter behind ray.direction. It normalises what the script assigns, so the rule holds for
// later assignments as well as for construction.
void SetRayDirection(Ray& ray, const Vector3& direction)
{
    // For example (0, 3, 4) has length 5 and is stored as (0, 0.6, 0.8). Reading the property back
    // therefore gives the unit vector and not the numbers that were assigned. Storing the raw
    // vector would make distances along the ray count in multiples of its length.
    ray.direction = direction.Normalized();
}

// Physics.Raycast(ray): true and the hit, or false and an empty hit; any
// distance, every layer but "Ignore Raycast", triggers by the global switch.
bool RaycastRay(const Ray& ray, LuaOut<RaycastHit>& hit)
{
    // The engine fills the wrapped value in place, and the wrapper hands it to Lua as a second
    // result after the boolean. The hit is there on a miss too, so scripts have to go by the
    // boolean and not by whether a hit came back.
    return Physics::Raycast(ray, hit.value);
}

// ---- Extension members ----
using namespace OstrelExtensions;
using SOE = SceneObjectExtension;
using AE = AnimatorExtension;
using AOCE = AnimatorOverrideControllerExtension;

// The bridge's child search, with the target's null test ("self").
SceneObject* FindChildRecursively(SceneObject* self, const std::string& childName)
{
    // The pointer is tested before the object, as IsDestroyed needs something to be called on. An
    // object that is destroyed but still in memory is treated just like null, which is how scripts
    // see it.
    if (self == nullptr || self->IsDestroyed())
        throw ArgumentNullException("self");
    // The search takes a reference, so it relies on the test above having ruled out null.
    return LuaStatic::FindChildRecursively(*self, childName);
}

// The state infos in their expanded form: the full-path hash, then the
// other fields as results.
template <std::int32_t (*Expand)(Animator*, int, float&, bool&, float&, std::int32_t&, float&, float&,
                                 std::int32_t&)>
std::int32_t ExpandStateInfo(Animator* ani, int layerIndex, LuaOut<float>& length, LuaOut<bool>& loop,
                             LuaOut<float>& normalizedTime, LuaOut<std::int32_t>& shortNameHash,
                             LuaOut<float>& speed, LuaOut<float>& speedMultiplier,
                             LuaOut<std::int32_t>& tagHash)
{
    // The seven outputs are passed by position, and Lua receives them in that same order after the
    // returned hash: length, loop, normalizedTime, shortNameHash, speed, speedMultiplier, tagHash.
    // That makes eight results. Several share a type, so two swapped arguments would still compile
    // and would quietly give scripts the wrong numbers.
    return Expand(ani, layerIndex, length.value, loop.value, normalizedTime.value, shortNameHash.value,
                  speed.value, speedMultiplier.value, tagHash.value);
}

// The raw array setters take any object: none sets none, another kind of
// object is an invalid cast.
template <class Array> const Array* ArrayOrNone(const HostValue& value)
{
    // Nil is a legitimate value here and means no array; it has to be separated first, because a
    // failed unboxing below also yields a null pointer but must be an error.
    if (value.IsNull())
        return nullptr;
    // Gives null when the value holds something other than this array type, for example a
    // TransformArray handed to RawSetSharedMaterials.
    const Array* array = value.TryGetBoxed<Array>();
    if (array == nullptr)
        throw InvalidCastException();
    // A borrowed pointer, passed straight into the setter call. The caller neither frees it nor
    // keeps it.
    return array;
}

void RawSetSharedMaterials(Renderer* self, const HostValue& materials)
{
    // The target first, as the member itself tests it.
    if (self == nullptr || self->IsDestroyed())
        throw ArgumentNullException("self");
    // ArrayOrNone runs before the body of the member is entered. Without the test above, a call
    // with a destroyed renderer and a wrong kind of array would report the invalid cast and not
    // the null target.
    RendererExtension::RawSetSharedMaterials(self, ArrayOrNone<MaterialArray>(materials));
}

// The counterpart for bones, with the same order of errors: a null or destroyed renderer is
// reported first, then a value that is no TransformArray.
void RawSetBones(SkinnedMeshRenderer* self, const HostValue& bones)
{
    // Repeated here and not left to the extension member, because the array is unboxed before that
    // member gets control.
    if (self == nullptr || self->IsDestroyed())
        throw ArgumentNullException("self");
    // A nil from Lua arrives as a null array pointer, while a boxed TransformArray arrives as
    // itself.
    SkinnedMeshRendererExtension::RawSetBones(self, ArrayOrNone<TransformArray>(bones));
}

// The clip of a clip info (null for none).
AnimationClip* ClipOfClipInfo(const AnimatorClipInfo& info)
{
    // Returned as an object pointer, so Lua receives the clip as an engine object and not as part
    // of the boxed info. No setter goes with it, so the clip reads as a fixed property.
    return info.clip;
}

// Animator.Play with the layer and the time left to their defaults.
template <class Id> void PlayState(Animator& animator, Id state)
{
    // Used for both ways of naming a state, as text and as a hash. The missing arguments are
    // filled in by the engine's own defaults, so no default value is repeated in the bridge.
    animator.Play(state);
}

// The middle form of Play, with the layer chosen and the time left out. Together with PlayState
// and the engine's three-argument member it gives scripts one, two or three arguments, for a name
// as well as for a hash.
template <class Id> void PlayStateOnLayer(Animator& animator, Id state, int layer)
{
    animator.Play(state, layer);
}

// Lets a script write the class as a constructor call, although the engine makes these objects
// through a static Create. The base controller is passed on untested.
AnimatorOverrideController* CreateOverrideController(RuntimeAnimatorController* baseController)
{
    return AnimatorOverrideController::Create(baseController);
}

} // namespace

// The root of the engine object classes below. Destroy and DestroyImmediate share one template and
// differ just in the engine call it wraps, so the rule for forgetting handles is the same for
// both. Instantiate goes through the wrapper that sorts templates from live objects. The second
// macro argument is the base descriptor, here the plain host object.
KT_BIND_CLASS(Ostrel::Object, HostObject, "Ostrel.Object", true,
              LuaBind::Property<&Object::Name, &Object::SetName>("name"),
              LuaBind::Method<&Object::GetInstanceId>("GetInstanceID"),
              LuaBind::StaticMethod<&DestroyFromLua<&Object::Destroy>>("Destroy"),
              LuaBind::StaticMethod<&InstantiateTemplate>("Instantiate"),
              LuaBind::StaticMethod<&DestroyFromLua<&Object::DestroyImmediate>>("DestroyImmediate"),
              LuaBind::StaticMethod<&Scenes::DontDestroyOnLoad>("DontDestroyOnLoad"));

// Function entries get the raw Lua state and read their own arguments; Property, Method and
// Extension entries are converted from the C++ signature. A null setter makes a property
// read-only: activeSelf is changed through SetActive, and x, y and z through position. Extensions
// take the object as an ordinary first parameter, which lets them test it. The casts on SetParent
// choose between overloads: the parent property uses the form with two parameters, the method the
// one with a further flag. The layer property and the SetLayer function are separate entries with
// separate code.
KT_BIND_CLASS(
    Ostrel::SceneObject, Ostrel::Object, "Ostrel.SceneObject", true,
    LuaBind::Constructor<&CreateSceneObject>(), LuaBind::Constructor<&SceneObject::Create>(),
    LuaBind::StaticMethod<&SceneObject::Find>("Find"),
    LuaBind::Property<&SceneObject::GetTransform, nullptr>("transform"),
    LuaBind::Property<&SceneObject::Layer, &SceneObject::SetLayer>("layer"),
    LuaBind::Property<&SceneObject::ActiveSelf, nullptr>("activeSelf"),
    LuaBind::Property<&SceneObject::ActiveInHierarchy, nullptr>("activeInHierarchy"),
    LuaBind::Method<&SceneObject::SetActive>("SetActive"),
    LuaBind::Function("GetComponent", &LuaCFunction<&SceneObjectLuaFunctions::GetComponent<SceneObject>>),
    LuaBind::Function("AddComponent", &LuaCFunction<&SceneObjectLuaFunctions::AddComponent>),
    LuaBind::Function("GetComponentInChildren",
                      &LuaCFunction<&SceneObjectLuaFunctions::GetComponentInChildren<SceneObject>>),
    LuaBind::Function("GetComponentInParent",
                      &LuaCFunction<&SceneObjectLuaFunctions::GetComponentInParent<SceneObject>>),
    LuaBind::Function("GetComponents", &LuaCFunction<&SceneObjectLuaFunctions::GetComponents<SceneObject>>),
    LuaBind::Function("GetComponentsInChildren",
                      &LuaCFunction<&SceneObjectLuaFunctions::GetComponentsInChildren<SceneObject>>),
    LuaBind::Function("GetComponentsInParent",
                      &LuaCFunction<&SceneObjectLuaFunctions::GetComponentsInParent<SceneObject>>),
    LuaBind::Function("GetMeshRenderersInChildren",
                      &LuaCFunction<&SceneObjectLuaFunctions::GetMeshRenderersInChildren>),
    LuaBind::Function("GetRenderersInChildren",
                      &LuaCFunction<&SceneObjectLuaFunctions::GetRenderersInChildren>),
    LuaBind::Function("GetAudioSourceInChildren",
                      &LuaCFunction<&SceneObjectLuaFunctions::GetAudioSourceInChildren>),
    LuaBind::Function("SetLayer", &LuaCFunction<&SceneObjectLuaFunctions::SetLayer>),
    LuaBind::Function("FindChildDirect", &LuaCFunction<&SceneObjectLuaFunctions::FindChildDirect>),
    LuaBind::Function("FindChildByPrefix", &LuaCFunction<&SceneObjectLuaFunctions::FindChildByPrefix>),
    LuaBind::Function("RequireChild", &LuaCFunction<&SceneObjectLuaFunctions::RequireChild>),
    LuaBind::Function("RequireComponent", &LuaCFunction<&SceneObjectLuaFunctions::RequireComponent>),
    LuaBind::Function("RequireChildComponent",
                      &LuaCFunction<&SceneObjectLuaFunctions::RequireChildComponent>),
    LuaBind::Function("BringUIPanelTopDepth", &LuaCFunction<&SceneObjectLuaFunctions::BringUIPanelTopDepth>),
    LuaBind::Function("RenderHide", &LuaCFunction<&SceneObjectLuaFunctions::RenderHide>),
    LuaBind::Function("RemoveOstrelEventListeners",
                      &LuaCFunction<&SceneObjectLuaFunctions::RemoveOstrelEventListeners>),
    LuaBind::Function("RemoveOstrelEventListenersInChildren",
                      &LuaCFunction<&SceneObjectLuaFunctions::RemoveOstrelEventListenersInChildren>),
    LuaBind::Function("SmoothMoveTo", &LuaCFunction<&SceneObjectLuaFunctions::SmoothMoveTo>),
    LuaBind::Function("SmoothMoveEnd", &LuaCFunction<&SceneObjectLuaFunctions::SmoothMoveEnd>),
    LuaBind::Property<&SOE::GetX, nullptr>("x"), LuaBind::Property<&SOE::GetY, nullptr>("y"),
    LuaBind::Property<&SOE::GetZ, nullptr>("z"),
    LuaBind::Property<&SOE::GetChildCount, nullptr>("childCount"),
    LuaBind::Property<&SOE::GetEulerAngles, &SOE::SetEulerAngles>("eulerAngles"),
    LuaBind::Property<&SOE::GetLocalEulerAngles, &SOE::SetLocalEulerAngles>("localEulerAngles"),
    LuaBind::Property<&SOE::GetForward, &SOE::SetForward>("forward"),
    LuaBind::Property<&SOE::GetUp, &SOE::SetUp>("up"),
    LuaBind::Property<&SOE::GetRight, &SOE::SetRight>("right"),
    LuaBind::Property<&SOE::GetLocalForward, &SOE::SetLocalForward>("localForward"),
    LuaBind::Property<&SOE::GetLocalUp, &SOE::SetLocalUp>("localUp"),
    LuaBind::Property<&SOE::GetLocalRight, &SOE::SetLocalRight>("localRight"),
    LuaBind::Property<&SOE::GetHasChanged, &SOE::SetHasChanged>("hasChanged"),
    LuaBind::Property<&SOE::GetPosition, &SOE::SetPosition>("position"),
    LuaBind::Property<&SOE::GetLocalPosition, &SOE::SetLocalPosition>("localPosition"),
    LuaBind::Property<&SOE::GetRotation, &SOE::SetRotation>("rotation"),
    LuaBind::Property<&SOE::GetLocalRotation, &SOE::SetLocalRotation>("localRotation"),
    LuaBind::Property<&SOE::GetLocalScale, &SOE::SetLocalScale>("localScale"),
    LuaBind::Property<&SOE::GetLossyScale, nullptr>("lossyScale"),
    LuaBind::Property<&SOE::GetLocalToWorldMatrix, nullptr>("localToWorldMatrix"),
    LuaBind::Property<&SOE::GetWorldToLocalMatrix, nullptr>("worldToLocalMatrix"),
    LuaBind::Property<&SOE::GetParent, static_cast<void (*)(SceneObject*, SceneObject*)>(&SOE::SetParent)>(
        "parent"),
    LuaBind::Property<&SOE::GetRoot, nullptr>("root"),
    LuaBind::Extension<&SOE::DetachChildren>("DetachChildren"),
    LuaBind::Extension<&SOE::GetChild>("GetChild"),
    LuaBind::Extension<static_cast<void (*)(SceneObject*, SceneObject*, bool)>(&SOE::SetParent)>("SetParent"),
    LuaBind::Extension<&SOE::IsChildOf>("IsChildOf"),
    LuaBind::Extension<&SOE::InverseTransformDirection>("InverseTransformDirection"),
    LuaBind::Extension<&SOE::InverseTransformPoint>("InverseTransformPoint"),
    LuaBind::Extension<&SOE::TransformDirection>("TransformDirection"),
    LuaBind::Extension<&SOE::TransformPoint>("TransformPoint"), LuaBind::Extension<&SOE::LookAt>("LookAt"),
    LuaBind::Extension<&SOE::Rotate>("Rotate"), LuaBind::Extension<&SOE::RotateAround>("RotateAround"),
    LuaBind::Extension<&SOE::Translate>("Translate"),
    LuaBind::Extension<&SOE::SetPositionAndRotation>("SetPositionAndRotation"),
    LuaBind::Extension<&SOE::FindDirect>("FindDirect"),
    LuaBind::Extension<&SOE::FindInParentChildOf>("FindInParentChildOf"),
    LuaBind::Extension<&SOE::InstantiateIntoParent>("InstantiateIntoParent"),
    LuaBind::Extension<&FindChildRecursively>("FindChildRecursively"));

// The component lookups are the same templates as on SceneObject, instantiated for a component as
// the starting point, so a change to one of them reaches both classes. RemoveOstrelEventListeners
// is different: the name is shared, but here it leads to RemoveComponentOstrelEventListeners, not
// to the function SceneObject uses.
KT_BIND_CLASS(
    Ostrel::Component, Ostrel::Object, "Ostrel.Component", true,
    LuaBind::Property<&Component::GetSceneObject, nullptr>("sceneObject"),
    LuaBind::Property<&Component::GetTransform, nullptr>("transform"),
    LuaBind::Function("GetComponent", &LuaCFunction<&SceneObjectLuaFunctions::GetComponent<Component>>),
    LuaBind::Function("GetComponentInChildren",
                      &LuaCFunction<&SceneObjectLuaFunctions::GetComponentInChildren<Component>>),
    LuaBind::Function("GetComponentInParent",
                      &LuaCFunction<&SceneObjectLuaFunctions::GetComponentInParent<Component>>),
    LuaBind::Function("GetComponents", &LuaCFunction<&SceneObjectLuaFunctions::GetComponents<Component>>),
    LuaBind::Function("GetComponentsInChildren",
                      &LuaCFunction<&SceneObjectLuaFunctions::GetComponentsInChildren<Component>>),
    LuaBind::Function("GetComponentsInParent",
                      &LuaCFunction<&SceneObjectLuaFunctions::GetComponentsInParent<Component>>),
    LuaBind::Function("IsLuaOstrelEventHandler",
                      &LuaCFunction<&SceneObjectLuaFunctions::IsLuaOstrelEventHandler>),
    LuaBind::Function("AddOstrelEventListener",
                      &LuaCFunction<&SceneObjectLuaFunctions::AddOstrelEventListener>),
    LuaBind::Function("RemoveOstrelEventListener",
                      &LuaCFunction<&SceneObjectLuaFunctions::RemoveOstrelEventListener>),
    LuaBind::Function("RemoveOstrelEventListeners",
                      &LuaCFunction<&SceneObjectLuaFunctions::RemoveComponentOstrelEventListeners>));

// Renderers derive from Component and not from Behaviour, so enabled is declared here again.
// RawSetSharedMaterials goes through the local wrapper, which unboxes the array, while its getter
// is bound directly.
KT_BIND_CLASS(Ostrel::Renderer, Ostrel::Component, "Ostrel.Renderer", true,
              LuaBind::Property<&Renderer::Enabled, &Renderer::SetEnabled>("enabled"),
              LuaBind::Property<&Renderer::LightmapIndex, &Renderer::SetLightmapIndex>("lightmapIndex"),
              LuaBind::Property<&Renderer::LightmapScaleOffset, &Renderer::SetLightmapScaleOffset>(
                  "lightmapScaleOffset"),
              LuaBind::Extension<&RendererExtension::SetFloatProperty>("SetFloatProperty"),
              LuaBind::Extension<&RendererExtension::SetColorProperty>("SetColorProperty"),
              LuaBind::Extension<&RendererExtension::SetVectorProperty>("SetVectorProperty"),
              LuaBind::Extension<&RendererExtension::ClearProperty>("ClearProperty"),
              LuaBind::Extension<&RendererExtension::RawGetSharedMaterials>("RawGetSharedMaterials"),
              LuaBind::Extension<&RawSetSharedMaterials>("RawSetSharedMaterials"),
              LuaBind::Function("SetSharedMaterialsNoAlloc",
                                &LuaCFunction<&NoAllocLuaFunctions::SetSharedMaterialsNoAlloc>));
// Adds no members; the entry gives the type its own Lua name and its place under Renderer, whose
// members it uses.
KT_BIND_CLASS(Ostrel::MeshRenderer, Ostrel::Renderer, "Ostrel.MeshRenderer", true);
// Bones can be set from a TransformArray through RawSetBones, or through SetBonesNoAlloc, which
// reads its arguments from the Lua state itself.
KT_BIND_CLASS(Ostrel::SkinnedMeshRenderer, Ostrel::Renderer, "Ostrel.SkinnedMeshRenderer", true,
              LuaBind::Extension<&SkinnedMeshRendererExtension::RawGetBones>("RawGetBones"),
              LuaBind::Extension<&RawSetBones>("RawSetBones"),
              LuaBind::Function("SetBonesNoAlloc", &LuaCFunction<&NoAllocLuaFunctions::SetBonesNoAlloc>));
// Described but not registered as a class: a script can hold such an array and hand it back to
// RawSetSharedMaterials, but has no members to call on it. The descriptor is what identifies the
// boxed value.
KT_HOST_TYPE_INFO(Ostrel::MaterialArray, HostObject, "Ostrel.MaterialArray", false);
// The same for the arrays that RawSetBones accepts.
KT_HOST_TYPE_INFO(Ostrel::TransformArray, HostObject, "Ostrel.TransformArray", false);

// The engine animator: SetBool and SetFloat lead to the extension forms,
// which test the animator themselves ("ani").
KT_BIND_CLASS(
    Ostrel::Animator, Ostrel::Behaviour, "Ostrel.Animator", true,
    LuaBind::StaticMethod<&Animator::StringToHash>("StringToHash"),
    LuaBind::Property<&Animator::GetRuntimeAnimatorController, &Animator::SetRuntimeAnimatorController>(
        "runtimeAnimatorController"),
    LuaBind::Property<&Animator::IsInitialized, nullptr>("isInitialized"),
    LuaBind::Property<&Animator::Speed, &Animator::SetSpeed>("speed"),
    LuaBind::Property<&Animator::LayerCount, nullptr>("layerCount"),
    LuaBind::Property<&Animator::ParameterCount, nullptr>("parameterCount"),
    LuaBind::Extension<static_cast<void (*)(Animator*, std::string_view, bool)>(&AE::SetBoolEx)>("SetBool"),
    LuaBind::Extension<static_cast<void (*)(Animator*, std::int32_t, bool)>(&AE::SetBoolEx)>("SetBool"),
    LuaBind::Extension<static_cast<void (*)(Animator*, std::string_view, float)>(&AE::SetFloatEx)>(
        "SetFloat"),
    LuaBind::Extension<static_cast<void (*)(Animator*, std::int32_t, float)>(&AE::SetFloatEx)>("SetFloat"),
    LuaBind::Extension<
        static_cast<void (*)(Animator*, std::string_view, float, float, float)>(&AE::SetFloatEx)>("SetFloat"),
    LuaBind::Extension<static_cast<void (*)(Animator*, std::int32_t, float, float, float)>(&AE::SetFloatEx)>(
        "SetFloat"),
    LuaBind::Method<static_cast<bool (Animator::*)(std::string_view) const>(&Animator::GetBool)>("GetBool"),
    LuaBind::Method<static_cast<bool (Animator::*)(std::int32_t) const>(&Animator::GetBool)>("GetBool"),
    LuaBind::Method<static_cast<float (Animator::*)(std::string_view) const>(&Animator::GetFloat)>(
        "GetFloat"),
    LuaBind::Method<static_cast<float (Animator::*)(std::int32_t) const>(&Animator::GetFloat)>("GetFloat"),
    LuaBind::Method<static_cast<int (Animator::*)(std::string_view) const>(&Animator::GetInteger)>(
        "GetInteger"),
    LuaBind::Method<static_cast<int (Animator::*)(std::int32_t) const>(&Animator::GetInteger)>("GetInteger"),
    LuaBind::Method<static_cast<void (Animator::*)(std::string_view, int)>(&Animator::SetInteger)>(
        "SetInteger"),
    LuaBind::Method<static_cast<void (Animator::*)(std::int32_t, int)>(&Animator::SetInteger)>("SetInteger"),
    LuaBind::Method<static_cast<void (Animator::*)(std::string_view)>(&Animator::SetTrigger)>("SetTrigger"),
    LuaBind::Method<static_cast<void (Animator::*)(std::int32_t)>(&Animator::SetTrigger)>("SetTrigger"),
    LuaBind::Method<static_cast<void (Animator::*)(std::string_view)>(&Animator::ResetTrigger)>(
        "ResetTrigger"),
    LuaBind::Method<static_cast<void (Animator::*)(std::int32_t)>(&Animator::ResetTrigger)>("ResetTrigger"),
    LuaBind::Method<&Animator::HasState>("HasState"),
    LuaBind::Method<&Animator::GetCurrentAnimatorStateInfo>("GetCurrentAnimatorStateInfo"),
    LuaBind::Method<&Animator::GetNextAnimatorStateInfo>("GetNextAnimatorStateInfo"),
    LuaBind::Method<&Animator::IsInTransition>("IsInTransition"),
    LuaBind::Method<&Animator::GetLayerName>("GetLayerName"),
    LuaBind::Method<&Animator::GetLayerWeight>("GetLayerWeight"),
    LuaBind::Method<&Animator::SetLayerWeight>("SetLayerWeight"),
    LuaBind::Extension<&PlayState<std::string_view>>("Play"),
    LuaBind::Extension<&PlayStateOnLayer<std::string_view>>("Play"),
    LuaBind::Method<static_cast<void (Animator::*)(std::string_view, int, float)>(&Animator::Play)>("Play"),
    LuaBind::Extension<&PlayState<std::int32_t>>("Play"),
    LuaBind::Extension<&PlayStateOnLayer<std::int32_t>>("Play"),
    LuaBind::Method<static_cast<void (Animator::*)(std::int32_t, int, float)>(&Animator::Play)>("Play"),
    LuaBind::Method<static_cast<void (Animator::*)(float)>(&Animator::Update)>("Update"),
    LuaBind::Extension<&ExpandStateInfo<&AE::ExpandGetCurrentAnimatorStateInfo>>(
        "ExpandGetCurrentAnimatorStateInfo"),
    LuaBind::Extension<&ExpandStateInfo<&AE::ExpandGetNextAnimatorStateInfo>>(
        "ExpandGetNextAnimatorStateInfo"));

// A boxed copy taken when it was asked for: it does not follow the animator, and writing a field
// changes the copy alone. These eight fields are the same values that the Expand functions return
// as separate results, which spares a script the box when it polls each frame.
KT_BIND_CLASS(Ostrel::AnimatorStateInfo, HostObject, "Ostrel.AnimatorStateInfo", true,
              LuaBind::Field<&AnimatorStateInfo::fullPathHash>("fullPathHash"),
              LuaBind::Field<&AnimatorStateInfo::shortNameHash>("shortNameHash"),
              LuaBind::Field<&AnimatorStateInfo::tagHash>("tagHash"),
              LuaBind::Field<&AnimatorStateInfo::normalizedTime>("normalizedTime"),
              LuaBind::Field<&AnimatorStateInfo::length>("length"),
              LuaBind::Field<&AnimatorStateInfo::loop>("loop"),
              LuaBind::Field<&AnimatorStateInfo::speed>("speed"),
              LuaBind::Field<&AnimatorStateInfo::speedMultiplier>("speedMultiplier"),
              LuaBind::Method<&AnimatorStateInfo::IsName>("IsName"),
              LuaBind::Method<&AnimatorStateInfo::IsTag>("IsTag"));

// The clip is read through ClipOfClipInfo and cannot be replaced, while the weight is a field of
// the box.
KT_BIND_CLASS(Ostrel::AnimatorClipInfo, HostObject, "Ostrel.AnimatorClipInfo", true,
              LuaBind::Property<&ClipOfClipInfo, nullptr>("clip"),
              LuaBind::Field<&AnimatorClipInfo::weight>("weight"));
// Three plain fields of a boxed event; writing one changes the script's copy.
KT_BIND_CLASS(Ostrel::AnimationEvent, HostObject, "Ostrel.AnimationEvent", true,
              LuaBind::Field<&AnimationEvent::time>("time"),
              LuaBind::Field<&AnimationEvent::functionName>("functionName"),
              LuaBind::Field<&AnimationEvent::stringParameter>("stringParameter"));

// The length belongs to the clip and has no setter.
KT_BIND_CLASS(Ostrel::AnimationClip, Ostrel::Object, "Ostrel.AnimationClip", true,
              LuaBind::Property<&AnimationClip::Length, nullptr>("length"));
// Not a class for scripts, but needed as the base of the override controller and as the type that
// the animator's runtimeAnimatorController property passes.
KT_HOST_TYPE_INFO(Ostrel::RuntimeAnimatorController, Ostrel::Object, "Ostrel.RuntimeAnimatorController",
                  false);

// Override controllers: made over a base controller; the clip members are
// the extension forms, which test their target themselves ("self"), and the
// batch setter from a table.
KT_BIND_CLASS(Ostrel::AnimatorOverrideController, Ostrel::RuntimeAnimatorController,
              "Ostrel.AnimatorOverrideController", true, LuaBind::Constructor<&CreateOverrideController>(),
              LuaBind::Property<&AnimatorOverrideController::BaseController,
                                &AnimatorOverrideController::SetBaseController>("runtimeAnimatorController"),
              LuaBind::Property<&AnimatorOverrideController::OverridesCount, nullptr>("overridesCount"),
              LuaBind::Extension<&AOCE::getOverridedClip>("getOverridedClip"),
              LuaBind::Extension<&AOCE::setOverridedClip>("setOverridedClip"),
              LuaBind::Extension<&AOCE::setOverridedClipByName>("setOverridedClipByName"),
              LuaBind::Extension<&AOCE::assignOverrideClips>("assignOverrideClips"),
              LuaBind::Extension<&AOCE::resetOverrideClips>("resetOverrideClips"),
              LuaBind::Function("setMultiOverridedClips",
                                &LuaCFunction<&AnimatorOverrideLuaFunctions::setMultiOverridedClips>));

// The time property is bound to PlayTime without a setter, so a script can read the position but
// not seek with it. The playing state is likewise read-only and changes through Play and Stop. The
// enabled switch comes from Behaviour.
KT_BIND_CLASS(Ostrel::AudioSource, Ostrel::Behaviour, "Ostrel.AudioSource", true,
              LuaBind::Method<&AudioSource::Play>("Play"), LuaBind::Method<&AudioSource::Stop>("Stop"),
              LuaBind::Property<&AudioSource::IsPlaying, nullptr>("isPlaying"),
              LuaBind::Property<&AudioSource::Volume, &AudioSource::SetVolume>("volume"),
              LuaBind::Property<&AudioSource::Clip, &AudioSource::SetClip>("clip"),
              LuaBind::Property<&AudioSource::Loop, &AudioSource::SetLoop>("loop"),
              LuaBind::Property<&AudioSource::Priority, &AudioSource::SetPriority>("priority"),
              LuaBind::Property<&AudioSource::MinDistance, &AudioSource::SetMinDistance>("minDistance"),
              LuaBind::Property<&AudioSource::MaxDistance, &AudioSource::SetMaxDistance>("maxDistance"),
              LuaBind::Property<&AudioSource::OutputAudioMixerGroup, &AudioSource::SetOutputAudioMixerGroup>(
                  "outputAudioMixerGroup"),
              LuaBind::Property<&AudioSource::PlayOnAwake, &AudioSource::SetPlayOnAwake>("playOnAwake"),
              LuaBind::Property<&AudioSource::PlayTime, nullptr>("time"),
              LuaBind::Method<&AudioSource::PlayOneShot>("PlayOneShot"));

// The persistent events are reached by the Lua callbacks' store, not as a
// class; the event data are bound classes.
KT_HOST_TYPE_INFO(Ostrel::Events::PersistentEventBase, Ostrel::Object, "Ostrel.Events.PersistentEventBase",
                  false);
// The common base of the two event data classes that follow; it offers scripts no members of its
// own.
KT_HOST_TYPE_INFO(Ostrel::Events::BaseEventData, Ostrel::Object, "Ostrel.Events.BaseEventData", false);
// The objects under the pointer and the dragging flag are read-only. The position values, the
// button, the pointer id and the click count can be written, so a script can fill in or adjust an
// event before passing it on.
KT_BIND_CLASS(
    Ostrel::Events::PointerEventData, Ostrel::Events::BaseEventData, "Ostrel.Events.PointerEventData", true,
    LuaBind::Property<&Events::PointerEventData::PointerId, &Events::PointerEventData::SetPointerId>(
        "pointerId"),
    LuaBind::Property<&Events::PointerEventData::Position, &Events::PointerEventData::SetPosition>(
        "position"),
    LuaBind::Property<&Events::PointerEventData::Delta, &Events::PointerEventData::SetDelta>("delta"),
    LuaBind::Property<&Events::PointerEventData::PressPosition, &Events::PointerEventData::SetPressPosition>(
        "pressPosition"),
    LuaBind::Property<&Events::PointerEventData::ScrollDelta, &Events::PointerEventData::SetScrollDelta>(
        "scrollDelta"),
    LuaBind::Property<&Events::PointerEventData::Button, &Events::PointerEventData::SetButton>("button"),
    LuaBind::Property<&Events::PointerEventData::PointerEnter, nullptr>("pointerEnter"),
    LuaBind::Property<&Events::PointerEventData::PointerPress, nullptr>("pointerPress"),
    LuaBind::Property<&Events::PointerEventData::PointerDrag, nullptr>("pointerDrag"),
    LuaBind::Property<&Events::PointerEventData::ClickCount, &Events::PointerEventData::SetClickCount>(
        "clickCount"),
    LuaBind::Property<&Events::PointerEventData::Dragging, nullptr>("dragging"));
// The movement is passed as a whole vector; changing a component of the table a script has read
// does not reach the event until the table is assigned back.
KT_BIND_CLASS(Ostrel::Events::AxisEventData, Ostrel::Events::BaseEventData, "Ostrel.Events.AxisEventData",
              true,
              LuaBind::Property<&Events::AxisEventData::MoveVector, &Events::AxisEventData::SetMoveVector>(
                  "moveVector"));

// Sits between the enable-able component base and classes such as Animator and AudioSource, which
// get enabled from here. IsActiveAndEnabled is derived by the engine and has no setter.
KT_BIND_CLASS(Ostrel::Behaviour, Ostrel::EnableableComponent, "Ostrel.Behaviour", true,
              LuaBind::Property<&Behaviour::Enabled, &Behaviour::SetEnabled>("enabled"),
              LuaBind::Property<&Behaviour::IsActiveAndEnabled, nullptr>("isActiveAndEnabled"));

// Vectors are handed over as tables, so t.position.x = 5 changes just the table; the script has to
// assign the whole vector to t.position. World scale, matrices, root and child count are
// read-only, and scale is changed through localScale. SetParent is bound twice, first the short
// wrapper and then the engine's full form, to serve both argument counts. The localForward,
// localUp and localRight properties come from TransformExtension and not from the engine class.
KT_BIND_CLASS(
    Ostrel::Transform, Ostrel::Component, "Ostrel.Transform", true,
    LuaBind::Property<&Transform::Parent, &SetParentKeepingWorld>("parent"),
    LuaBind::Extension<&SetParentKeepingWorld>("SetParent"),
    LuaBind::Method<&Transform::SetParent>("SetParent"), LuaBind::Property<&Transform::Root, nullptr>("root"),
    LuaBind::Method<&Transform::IsChildOf>("IsChildOf"),
    LuaBind::Property<&Transform::ChildCount, nullptr>("childCount"),
    LuaBind::Method<&Transform::GetChild>("GetChild"),
    LuaBind::Method<&Transform::GetSiblingIndex>("GetSiblingIndex"),
    LuaBind::Method<&Transform::SetSiblingIndex>("SetSiblingIndex"),
    LuaBind::Method<&Transform::Find>("Find"),
    LuaBind::Property<&Transform::LocalPosition, &Transform::SetLocalPosition>("localPosition"),
    LuaBind::Property<&Transform::LocalRotation, &Transform::SetLocalRotation>("localRotation"),
    LuaBind::Property<&Transform::LocalScale, &Transform::SetLocalScale>("localScale"),
    LuaBind::Property<&Transform::Position, &Transform::SetPosition>("position"),
    LuaBind::Property<&Transform::Rotation, &Transform::SetRotation>("rotation"),
    LuaBind::Property<&Transform::LossyScale, nullptr>("lossyScale"),
    LuaBind::Property<&Transform::LocalToWorldMatrix, nullptr>("localToWorldMatrix"),
    LuaBind::Property<&Transform::WorldToLocalMatrix, nullptr>("worldToLocalMatrix"),
    LuaBind::Method<&Transform::TransformPoint>("TransformPoint"),
    LuaBind::Method<&Transform::TransformDirection>("TransformDirection"),
    LuaBind::Method<&Transform::InverseTransformPoint>("InverseTransformPoint"),
    LuaBind::Method<&Transform::InverseTransformDirection>("InverseTransformDirection"),
    LuaBind::Property<&Transform::EulerAngles, &Transform::SetEulerAngles>("eulerAngles"),
    LuaBind::Property<&Transform::LocalEulerAngles, &Transform::SetLocalEulerAngles>("localEulerAngles"),
    LuaBind::Property<&Transform::Forward, &Transform::SetForward>("forward"),
    LuaBind::Property<&Transform::Up, &Transform::SetUp>("up"),
    LuaBind::Property<&Transform::Right, &Transform::SetRight>("right"),
    LuaBind::Property<&Transform::HasChanged, &Transform::SetHasChanged>("hasChanged"),
    LuaBind::Method<&Transform::LookAt>("LookAt"), LuaBind::Method<&Transform::Rotate>("Rotate"),
    LuaBind::Method<&Transform::RotateAround>("RotateAround"),
    LuaBind::Method<&Transform::Translate>("Translate"),
    LuaBind::Method<&Transform::SetPositionAndRotation>("SetPositionAndRotation"),
    LuaBind::Method<&Transform::DetachChildren>("DetachChildren"),
    LuaBind::Property<&TransformExtension::GetLocalForward, &TransformExtension::SetLocalForward>(
        "localForward"),
    LuaBind::Property<&TransformExtension::GetLocalUp, &TransformExtension::SetLocalUp>("localUp"),
    LuaBind::Property<&TransformExtension::GetLocalRight, &TransformExtension::SetLocalRight>("localRight"),
    LuaBind::Extension<&TransformExtension::LocalRotationVector>("LocalRotationVector"),
    LuaBind::Extension<&TransformExtension::LocalInverseRotationVector>("LocalInverseRotationVector"));

// Adds the layout values to what Transform already offers. They too are exchanged as whole
// vectors, so a script reads one, changes it and assigns it back.
KT_BIND_CLASS(
    Ostrel::RectLayoutTransform, Ostrel::Transform, "Ostrel.RectLayoutTransform", true,
    LuaBind::Property<&RectLayoutTransform::AnchorMin, &RectLayoutTransform::SetAnchorMin>("anchorMin"),
    LuaBind::Property<&RectLayoutTransform::AnchorMax, &RectLayoutTransform::SetAnchorMax>("anchorMax"),
    LuaBind::Property<&RectLayoutTransform::AnchoredPosition, &RectLayoutTransform::SetAnchoredPosition>(
        "anchoredPosition"),
    LuaBind::Property<&RectLayoutTransform::SizeDelta, &RectLayoutTransform::SetSizeDelta>("sizeDelta"),
    LuaBind::Property<&RectLayoutTransform::Pivot, &RectLayoutTransform::SetPivot>("pivot"));

// The vector types have descriptors for when the bridge must name or box one, but no Lua class, so
// there are no constructors or static members to call on them here.
KT_HOST_TYPE_INFO(Ostrel::Vector2, HostObject, "Ostrel.Vector2", false);
KT_HOST_TYPE_INFO(Ostrel::Vector3, HostObject, "Ostrel.Vector3", false);
KT_HOST_TYPE_INFO(Ostrel::Vector4, HostObject, "Ostrel.Vector4", false);

// The components are fields of the box, whereas eulerAngles and normalized are computed without a
// setter; a rotation is built from angles with Euler, which takes three numbers or one vector. The
// operator and the two numbers-only products are the hand-written functions above. Their Lua names
// differ in the number of underscores, expand_MultiplyVector against expand__MultiplyQuaternion,
// and scripts depend on that exact spelling.
KT_BIND_CLASS(
    Ostrel::Quaternion, HostObject, "Ostrel.Quaternion", true, LuaBind::Ctor<Quaternion>(),
    LuaBind::Ctor<Quaternion, float, float, float, float>(), LuaBind::Field<&Quaternion::x>("x"),
    LuaBind::Field<&Quaternion::y>("y"), LuaBind::Field<&Quaternion::z>("z"),
    LuaBind::Field<&Quaternion::w>("w"), LuaBind::Property<&Quaternion::Identity, nullptr>("identity"),
    LuaBind::Property<&Quaternion::EulerAngles, nullptr>("eulerAngles"),
    LuaBind::Property<&Quaternion::Normalized, nullptr>("normalized"),
    LuaBind::StaticMethod<static_cast<Quaternion (*)(float, float, float)>(&Quaternion::Euler)>("Euler"),
    LuaBind::StaticMethod<static_cast<Quaternion (*)(const Vector3&)>(&Quaternion::Euler)>("Euler"),
    LuaBind::StaticMethod<&Quaternion::AngleAxis>("AngleAxis"),
    LuaBind::StaticMethod<&Quaternion::Inverse>("Inverse"),
    LuaBind::StaticMethod<&Quaternion::Normalize>("Normalize"),
    LuaBind::StaticMethod<&Quaternion::Dot>("Dot"),
    LuaBind::Metamethod("__mul", &LuaCFunction<&QuaternionMul>),
    LuaBind::Function("expand_MultiplyVector", &LuaCFunction<&ExpandMultiplyVector>),
    LuaBind::Function("expand__MultiplyQuaternion", &LuaCFunction<&ExpandMultiplyQuaternion>));

// Can be made empty, from three numbers or from four; the number of arguments selects the
// constructor. The named colours have no setter, so a script changes the components of its own
// boxed copy.
KT_BIND_CLASS(Ostrel::Color, HostObject, "Ostrel.Color", true, LuaBind::Ctor<Color>(),
              LuaBind::Ctor<Color, float, float, float, float>(), LuaBind::Ctor<Color, float, float, float>(),
              LuaBind::Field<&Color::r>("r"), LuaBind::Field<&Color::g>("g"), LuaBind::Field<&Color::b>("b"),
              LuaBind::Field<&Color::a>("a"), LuaBind::Property<&Color::Black, nullptr>("black"),
              LuaBind::Property<&Color::White, nullptr>("white"),
              LuaBind::Property<&Color::Clear, nullptr>("clear"));

// Like the vectors, this type and the rectangle below have a descriptor but no class of their own
// in Lua.
KT_HOST_TYPE_INFO(Ostrel::Color32, HostObject, "Ostrel.Color32", false);
KT_HOST_TYPE_INFO(Ostrel::Rect, HostObject, "Ostrel.Rect", false);

// Centre and extents are the fields a script can write; size, min and max are read-only, and
// SetMinMax is the way to place a box by its corners. Encapsulate has two overloads, picked by
// whether the argument is a vector or another box, and the casts are needed to name them.
KT_BIND_CLASS(
    Ostrel::Bounds, HostObject, "Ostrel.Bounds", true, LuaBind::Ctor<Bounds>(),
    LuaBind::Ctor<Bounds, Vector3, Vector3>(), LuaBind::Field<&Bounds::center>("center"),
    LuaBind::Field<&Bounds::extents>("extents"), LuaBind::Property<&Bounds::Size, nullptr>("size"),
    LuaBind::Property<&Bounds::Min, nullptr>("min"), LuaBind::Property<&Bounds::Max, nullptr>("max"),
    LuaBind::Method<&Bounds::SetMinMax>("SetMinMax"),
    LuaBind::Method<static_cast<void (Bounds::*)(const Vector3&)>(&Bounds::Encapsulate)>("Encapsulate"),
    LuaBind::Method<static_cast<void (Bounds::*)(const Bounds&)>(&Bounds::Encapsulate)>("Encapsulate"),
    LuaBind::Method<&Bounds::Expand>("Expand"), LuaBind::Method<&Bounds::Contains>("Contains"),
    LuaBind::Method<&Bounds::Intersects>("Intersects"));

// Scripts can write a matrix column by column with SetColumn; rows can be read but have no setter
// here. The determinant, inverse and transpose are read-only properties, so reading inverse leaves
// the matrix itself as it was.
KT_BIND_CLASS(Ostrel::Matrix4x4, HostObject, "Ostrel.Matrix4x4", true, LuaBind::Ctor<Matrix4x4>(),
              LuaBind::Property<&Matrix4x4::Identity, nullptr>("identity"),
              LuaBind::Property<&Matrix4x4::Zero, nullptr>("zero"),
              LuaBind::StaticMethod<&Matrix4x4::Translate>("Translate"),
              LuaBind::StaticMethod<&Matrix4x4::Rotate>("Rotate"),
              LuaBind::StaticMethod<&Matrix4x4::Scale>("Scale"),
              LuaBind::StaticMethod<&Matrix4x4::TRS>("TRS"),
              LuaBind::Method<&Matrix4x4::GetColumn>("GetColumn"),
              LuaBind::Method<&Matrix4x4::GetRow>("GetRow"),
              LuaBind::Method<&Matrix4x4::SetColumn>("SetColumn"),
              LuaBind::Property<&Matrix4x4::Determinant, nullptr>("determinant"),
              LuaBind::Property<&Matrix4x4::Inverse, nullptr>("inverse"),
              LuaBind::Property<&Matrix4x4::Transpose, nullptr>("transpose"),
              LuaBind::Method<&Matrix4x4::MultiplyPoint>("MultiplyPoint"),
              LuaBind::Method<&Matrix4x4::MultiplyPoint3x4>("MultiplyPoint3x4"),
              LuaBind::Method<&Matrix4x4::MultiplyVector>("MultiplyVector"));

// The Lua name is Ostrel.Scene although the C++ type is SceneHandle: what a script holds is a
// small boxed value that refers to a scene, not the scene. IsValid is a method and isLoaded a
// property, so they are called differently.
KT_BIND_CLASS(Ostrel::SceneHandle, HostObject, "Ostrel.Scene", true,
              LuaBind::Field<&SceneHandle::handle>("handle"),
              LuaBind::Property<&SceneHandle::Name, nullptr>("name"),
              LuaBind::Property<&SceneHandle::IsLoaded, nullptr>("isLoaded"),
              LuaBind::Method<&SceneHandle::IsValid>("IsValid"));

// The values are listed by hand, so a change to the enumerators of LogType has to be carried over
// here.
KT_HOST_ENUM_INFO(Ostrel::LogType, "Ostrel.LogType", 0, 1, 2, 3, 4);

// Colliders derive from Component and not from Behaviour, so they bring their own enabled switch,
// as renderers do.
KT_BIND_CLASS(Ostrel::Collider, Ostrel::Component, "Ostrel.Collider", true,
              LuaBind::Property<&Collider::Enabled, &Collider::SetEnabled>("enabled"),
              LuaBind::Property<&Collider::IsTrigger, &Collider::SetIsTrigger>("isTrigger"));
// Contains is an extension function and not a member of the engine's class, while the centre and
// size are the engine's own properties.
KT_BIND_CLASS(Ostrel::BoxCollider, Ostrel::Collider, "Ostrel.BoxCollider", true,
              LuaBind::Property<&BoxCollider::Center, &BoxCollider::SetCenter>("center"),
              LuaBind::Property<&BoxCollider::Size, &BoxCollider::SetSize>("size"),
              LuaBind::Extension<&BoxColliderExtension::Contains>("Contains"));
KT_BIND_CLASS(Ostrel::MeshCollider, Ostrel::Collider, "Ostrel.MeshCollider", true,
              LuaBind::Property<&MeshCollider::SharedMesh, &MeshCollider::SetSharedMesh>("sharedMesh"));
KT_BIND_CLASS(Ostrel::MeshFilter, Ostrel::Component, "Ostrel.MeshFilter", true,
              LuaBind::Property<&MeshFilter::SharedMesh, &MeshFilter::SetSharedMesh>("sharedMesh"));
// The four NoAlloc setters work on the raw Lua state, so their arguments are checked by their own
// code and not by the binder. The vertex count is read-only and follows from the mesh data.
KT_BIND_CLASS(Ostrel::Mesh, Ostrel::Object, "Ostrel.Mesh", true,
              LuaBind::Property<&Mesh::GetBounds, &Mesh::SetBounds>("bounds"),
              LuaBind::Method<&Mesh::RecalculateBounds>("RecalculateBounds"),
              LuaBind::Property<&Mesh::VertexCount, nullptr>("vertexCount"),
              LuaBind::Method<&Mesh::Clear>("Clear"), LuaBind::Method<&Mesh::MarkDynamic>("MarkDynamic"),
              LuaBind::Method<&Mesh::UploadMeshData>("UploadMeshData"),
              LuaBind::Function("SetVerticesNoAlloc",
                                &LuaCFunction<&NoAllocLuaFunctions::SetVerticesNoAlloc>),
              LuaBind::Function("SetUVsNoAlloc", &LuaCFunction<&NoAllocLuaFunctions::SetUVsNoAlloc>),
              LuaBind::Function("SetTrianglesNoAlloc",
                                &LuaCFunction<&NoAllocLuaFunctions::SetTrianglesNoAlloc>),
              LuaBind::Function("SetColorsNoAlloc", &LuaCFunction<&NoAllocLuaFunctions::SetColorsNoAlloc>));
// Carries no members; it is the shared base under which the 2D and render textures are placed.
KT_BIND_CLASS(Ostrel::Texture, Ostrel::Object, "Ostrel.Texture", true);
// Width and height are declared at this level and not on Texture, so RenderTexture has them by
// deriving from here.
KT_BIND_CLASS(Ostrel::Texture2D, Ostrel::Texture, "Ostrel.Texture2D", true,
              LuaBind::Property<&Texture2D::Width, nullptr>("width"),
              LuaBind::Property<&Texture2D::Height, nullptr>("height"),
              LuaBind::Method<&Texture2D::Apply>("Apply"));
// Its size through the 2D texture it extends here.
KT_BIND_CLASS(Ostrel::RenderTexture, Ostrel::Texture2D, "Ostrel.RenderTexture", true,
              LuaBind::Property<&RenderTexture::Depth, nullptr>("depth"),
              LuaBind::Method<&RenderTexture::IsCreated>("IsCreated"));
// Texture, rectangle and pivot are read-only; a script can inspect a sprite through this class but
// not alter it.
KT_BIND_CLASS(Ostrel::Sprite, Ostrel::Object, "Ostrel.Sprite", true,
              LuaBind::Property<&Sprite::Texture, nullptr>("texture"),
              LuaBind::Property<&Sprite::GetRect, nullptr>("rect"),
              LuaBind::Property<&Sprite::Pivot, nullptr>("pivot"));
KT_BIND_CLASS(Ostrel::SpriteAtlas, Ostrel::Object, "Ostrel.SpriteAtlas", true,
              LuaBind::Function("GetSpriteNames", &LuaCFunction<&SpriteAtlasLuaFunctions::GetSpriteNames>),
              LuaBind::Function("GetSprites", &LuaCFunction<&SpriteAtlasLuaFunctions::GetSprites>));
// Two ray casts with different contracts. Raycast takes a boxed Ray and on a miss returns false
// with an empty hit; RayCastByVec takes plain vectors with a distance and mask, and on a miss
// returns nothing.
KT_BIND_CLASS(Ostrel::Physics, HostObject, "Ostrel.Physics", true,
              LuaBind::StaticMethod<&RaycastRay>("Raycast"),
              LuaBind::Function("RayCastByVec", &LuaCFunction<&RayCastByVec>));
KT_BIND_CLASS(Ostrel::RenderSettings, HostObject, "Ostrel.RenderSettings", true,
              LuaBind::Property<&RenderSettings::Fog, &RenderSettings::SetFog>("fog"),
              LuaBind::Property<&RenderSettings::FogColor, &RenderSettings::SetFogColor>("fogColor"),
              LuaBind::Property<&RenderSettings::AmbientIntensity, &RenderSettings::SetAmbientIntensity>(
                  "ambientIntensity"));
// NameToLayer and LayerToName convert one value and are bound directly, while GetMask accepts any
// number of names and is therefore a raw Lua function.
KT_BIND_CLASS(Ostrel::LayerMask, HostObject, "Ostrel.LayerMask", true,
              LuaBind::StaticMethod<&NameToLayer>("NameToLayer"),
              LuaBind::StaticMethod<&LayerMask::LayerToName>("LayerToName"),
              LuaBind::Function("GetMask", &LuaCFunction<&GetMaskFromLua>));
// The origin is a plain field, but the direction goes through RayDirection and SetRayDirection.
// Binding it as a field too would let a script store a vector of any length.
KT_BIND_CLASS(Ostrel::Ray, HostObject, "Ostrel.Ray", true, LuaBind::Ctor<Ray, Vector3, Vector3>(),
              LuaBind::Field<&Ray::origin>("origin"),
              LuaBind::Property<&RayDirection, &SetRayDirection>("direction"),
              LuaBind::Method<&Ray::GetPoint>("GetPoint"));
// Point, normal, distance and barycentric coordinate are fields of the boxed copy. The collider,
// transform and triangle index go through getters without setters; the collider is looked up when
// it is read, so a hit kept after its collider was destroyed does not hold on to the object.
KT_BIND_CLASS(Ostrel::RaycastHit, HostObject, "Ostrel.RaycastHit", true,
              LuaBind::Field<&RaycastHit::point>("point"), LuaBind::Field<&RaycastHit::normal>("normal"),
              LuaBind::Field<&RaycastHit::distance>("distance"),
              LuaBind::Field<&RaycastHit::barycentricCoordinate>("barycentricCoordinate"),
              LuaBind::Property<&RaycastHit::GetCollider, nullptr>("collider"),
              LuaBind::Property<&RaycastHit::GetTransform, nullptr>("transform"),
              LuaBind::Property<&RaycastHit::TriangleIndex, nullptr>("triangleIndex"));
