// The hand-written Lua functions of the bound scene-object and component
// classes.
#include "luabridge/SceneObjectLuaFunctions.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/LuaBind.h"
#include "luabridge/LuaException.h"
#include "luabridge/LuaOstrelEventHandlerImpl.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/LuaStringToTypeMapper.h"
#include "luabridge/SceneObjectLuaHooks.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

using Ostrel::Component;
using Ostrel::SceneObject;

// The formatter must be installed before the first call. PathOf reaches it only while building the
// message of a failed Require function, so a missing formatter shows up then, as a logic_error in
// place of the script error.
std::string SceneObjectLuaHooks::FormatSceneObjectPath(const Ostrel::Handle<SceneObject>& obj)
{
    if (s_formatPath == nullptr)
        throw std::logic_error("SceneObjectLuaHooks: no scene-object path installed");
    return s_formatPath(obj);
}

// SetLayer needs this hook for its default, whole-tree form only; setting the layer of a single
// object works without it.
void SceneObjectLuaHooks::SetLayerInHierarchy(SceneObject& obj, int layer)
{
    if (s_setLayer == nullptr)
        throw std::logic_error("SceneObjectLuaHooks: no hierarchy layer setting installed");
    s_setLayer(obj, layer);
}

namespace SceneObjectLuaFunctions
{

namespace
{

// Reused by GetComponents; empty between calls.
std::vector<Component*> s_GetComponents_ListBuffer;

// The velocity of each object that SmoothMoveTo moves, by instance id, with
// a handle that tells when the object is gone.
struct SmoothMove
{
    // Set again on each SmoothMoveTo. It is weak, so an entry does not keep its object alive, and
    // it compares equal to null once the object is destroyed, which is what PurgeDestroyedMoves
    // looks for.
    Ostrel::Handle<SceneObject> object;
    Ostrel::Vector3 velocity;
};
// Instance ids are never reused, so an entry left by a destroyed object cannot lend its velocity
// to a new one. Such entries cost only memory until the next purge.
std::unordered_map<int, SmoothMove> s_smoothMoveVelocityDic;
// The size at which the map next drops destroyed objects.
std::size_t s_smoothMovePurgeAt = 16;

// Turns a null pointer into an error that scripts can see instead of a crash; used where a
// component may have no scene object.
template <class T> T& NotNull(T* object)
{
    if (object == nullptr)
        throw NullReferenceError("Object reference not set to an instance of an object");
    return *object;
}

// The component class of the class name at index.
const Ostrel::ComponentType& ClassAt(lua_State* L, int index)
{
    const KTString name = LuaDLL::lua_tostring(L, index);
    if (name == nullptr)
        throw std::invalid_argument("a class name expected at #" + std::to_string(index));
    // Two different failures are kept apart here: a name that the mapper does not resolve, and a
    // known class that has no component type, such as a bound value type, which the test below
    // refuses by name.
    const HostType* type = LuaStringToTypeMapper::RequireTypeByName(*name);
    const Ostrel::ComponentType* componentType = type->GetComponentType();
    if (componentType == nullptr)
        throw std::invalid_argument("the class " + *name + " is no component class");
    return *componentType;
}

// Reads an optional flag: with fewer than fromTop values on the stack it is false. A value that is
// present follows Lua truth, so 0 counts as true and only nil and false do not.
bool FlagAt(lua_State* L, int index, int fromTop)
{
    return LuaDLL::lua_gettop(L) >= fromTop && LuaDLL::lua_toboolean(L, index);
}

// Builds a sequence with keys from 1, so three objects fill keys 1 to 3, and no objects give an
// empty table rather than nil. The table is one below the top while an element is being stored,
// hence index -2; rawseti pops the element, so the table is on top again for the next round and at
// the return.
template <class T> int PushArray(lua_State* L, const std::vector<T*>& objects)
{
    LuaDLL::lua_createtable(L, static_cast<int>(objects.size()), 0);
    for (std::size_t i = 0; i < objects.size(); ++i)
    {
        LuaStatic::AddSceneObject2Lua(L, objects[i]);
        LuaDLL::lua_rawseti(L, -2, static_cast<std::int64_t>(i + 1));
    }
    return 1;
}

int PushObject(lua_State* L, Ostrel::Object* object)
{
    return LuaStatic::AddSceneObject2Lua(L, object);
}

std::string PathOf(SceneObject& obj)
{
    return SceneObjectLuaHooks::FormatSceneObjectPath(Ostrel::Handle<SceneObject>(&obj));
}

// Checks that the argument is a string before the dereference, and hands back a string of its own
// that the callers can still use in error messages after further Lua calls.
std::string CheckedString(lua_State* L, int index)
{
    return *LuaDLL::luaL_checkstring(L, index);
}

void PurgeDestroyedMoves()
{
    // Erasing from the map invalidates references to the erased entries, so this must not run
    // while a caller holds a reference to an entry whose handle is not yet set.
    std::erase_if(s_smoothMoveVelocityDic, [](const auto& entry) { return entry.second.object == nullptr; });
    // Twice the survivors, and at least 16, so that a map full of live objects is not scanned on
    // every call: 12 survivors put the next purge at 24 entries, 5 survivors at 16.
    s_smoothMovePurgeAt = std::max<std::size_t>(16, 2 * s_smoothMoveVelocityDic.size());
}

ILuaOstrelEventHandler& HandlerAt(lua_State* L)
{
    return LuaStatic::CheckRequiredObj<ILuaOstrelEventHandler>(L, 1);
}

// Position 2 as an object reference and position 3 as the function on top.
ObjectRef EventAndFunction(lua_State* L)
{
    const HostValue event = LuaStatic::CheckObj<HostValue>(L, 2);
    // Checked before the stack is cut to three values, because settop would also fill a missing
    // third argument with nil. The cut itself drops extra arguments, so that the function is on
    // top for AddHandler and RemoveHandler, which are given no index.
    LuaStatic::CheckFunction(L, 3);
    LuaDLL::lua_settop(L, 3);
    const ObjectRef* object = event.TryGet<ObjectRef>();
    // An event value that is no object reference, a number for example, becomes the empty
    // reference, whose key is 0.
    return object != nullptr ? *object : ObjectRef();
}

} // namespace

template <> SceneObject& SelfObject<SceneObject>(lua_State* L)
{
    return LuaStatic::CheckRequiredObj<SceneObject>(L, 1);
}

// A component stands for the scene object it sits on, so each lookup below has one body for both
// classes and searches from that object.
template <> SceneObject& SelfObject<Component>(lua_State* L)
{
    return NotNull(LuaStatic::CheckRequiredObj<Component>(L, 1).GetSceneObject());
}

template <class Self> int GetComponent(lua_State* L)
{
    SceneObject& obj = SelfObject<Self>(L);
    return PushObject(L, obj.GetComponent(ClassAt(L, 2)));
}

// The search flag is fixed to false here and in GetComponentInParent; only the array forms let the
// script choose it.
template <class Self> int GetComponentInChildren(lua_State* L)
{
    SceneObject& obj = SelfObject<Self>(L);
    return PushObject(L, obj.GetComponentInChildren(ClassAt(L, 2), false));
}

template <class Self> int GetComponentInParent(lua_State* L)
{
    SceneObject& obj = SelfObject<Self>(L);
    return PushObject(L, obj.GetComponentInParent(ClassAt(L, 2), false));
}

// Fills the shared buffer instead of a new vector. The buffer is in use until the table is
// complete, so nothing called while pushing may enter this function again.
template <class Self> int GetComponents(lua_State* L)
{
    SceneObject& obj = SelfObject<Self>(L);
    const Ostrel::ComponentType& type = ClassAt(L, 2);
    obj.GetComponents(type, s_GetComponents_ListBuffer);
    try
    {
        PushArray(L, s_GetComponents_ListBuffer);
    }
    catch (...)
    {
        // Pushing can throw halfway; without this the component pointers would stay in the buffer
        // and the promise that it is empty between calls would break.
        s_GetComponents_ListBuffer.clear();
        throw;
    }
    s_GetComponents_ListBuffer.clear();
    return 1;
}

// The flag is the optional third argument, after the object and the class name; left out, it is
// false.
template <class Self> int GetComponentsInChildren(lua_State* L)
{
    SceneObject& obj = SelfObject<Self>(L);
    const Ostrel::ComponentType& type = ClassAt(L, 2);
    return PushArray(L, obj.GetComponentsInChildren(type, FlagAt(L, 3, 3)));
}

template <class Self> int GetComponentsInParent(lua_State* L)
{
    SceneObject& obj = SelfObject<Self>(L);
    const Ostrel::ComponentType& type = ClassAt(L, 2);
    return PushArray(L, obj.GetComponentsInParent(type, FlagAt(L, 3, 3)));
}

// The template bodies are visible only in this source file, so the six lookups are instantiated
// explicitly for both kinds of self, and the bindings elsewhere can link to them. A lookup added
// above needs a line here too. The last line has no semicolon because each use supplies it.
#define KT_SELF_LOOKUPS(Self)                                                                                \
    template int GetComponent<Self>(lua_State*);                                                             \
    template int GetComponentInChildren<Self>(lua_State*);                                                   \
    template int GetComponentInParent<Self>(lua_State*);                                                     \
    template int GetComponents<Self>(lua_State*);                                                            \
    template int GetComponentsInChildren<Self>(lua_State*);                                                  \
    template int GetComponentsInParent<Self>(lua_State*)
KT_SELF_LOOKUPS(SceneObject);
KT_SELF_LOOKUPS(Component);
#undef KT_SELF_LOOKUPS

int AddComponent(lua_State* L)
{
    SceneObject& obj = SelfObject<SceneObject>(L);
    return PushObject(L, obj.AddComponent(ClassAt(L, 2)));
}

// Two searches joined end to end: all mesh renderers come first and then all skinned ones, so the
// result is not in hierarchy order across the two kinds. Both go into a vector of the common base,
// which PushArray needs.
int GetMeshRenderersInChildren(lua_State* L)
{
    SceneObject& obj = SelfObject<SceneObject>(L);
    const bool includeInactive = FlagAt(L, 2, 2);
    std::vector<Ostrel::Renderer*> renderers;
    for (auto* renderer : obj.GetComponentsInChildren<Ostrel::MeshRenderer>(includeInactive))
        renderers.push_back(renderer);
    for (auto* renderer : obj.GetComponentsInChildren<Ostrel::SkinnedMeshRenderer>(includeInactive))
        renderers.push_back(renderer);
    return PushArray(L, renderers);
}

int GetRenderersInChildren(lua_State* L)
{
    SceneObject& obj = SelfObject<SceneObject>(L);
    std::vector<Ostrel::Renderer*> renderers = obj.GetComponentsInChildren<Ostrel::Renderer>(true);
    // The search takes in inactive objects, and only the renderer's own enabled state is filtered,
    // so an enabled renderer on an inactive object stays in the result.
    std::erase_if(renderers, [](const Ostrel::Renderer* renderer) { return !renderer->Enabled(); });
    return PushArray(L, renderers);
}

int GetAudioSourceInChildren(lua_State* L)
{
    SceneObject& obj = SelfObject<SceneObject>(L);
    return PushArray(L, obj.GetComponentsInChildren<Ostrel::AudioSource>(FlagAt(L, 3, 3)));
}

int SetLayer(lua_State* L)
{
    SceneObject& obj = SelfObject<SceneObject>(L);
    const int layer = LuaDLL::lua_tointeger(L, 2);
    // Only an explicit boolean false limits the change to this object. A missing third argument,
    // nil or any other value, even 0, sets the layer through the whole hierarchy, so a plain truth
    // test would change what scripts get when they leave the argument out.
    if (LuaDLL::lua_isboolean(L, 3) && !LuaDLL::lua_toboolean(L, 3))
        obj.SetLayer(layer);
    else
        SceneObjectLuaHooks::SetLayerInHierarchy(obj, layer);
    return 0;
}

int FindChildDirect(lua_State* L)
{
    SceneObject& obj = SelfObject<SceneObject>(L);
    const std::string name = CheckedString(L, 2);
    return PushObject(L, LuaStatic::FindChildDirect(obj, name, LuaDLL::lua_toboolean(L, 3)));
}

int FindChildByPrefix(lua_State* L)
{
    SceneObject& obj = SelfObject<SceneObject>(L);
    const std::string prefix = CheckedString(L, 2);
    return PushObject(L, LuaStatic::FindChildByPrefix(obj, prefix, LuaDLL::lua_toboolean(L, 3)));
}

// Never returns nil: a path that finds nothing raises an error naming the path and the object
// searched, so scripts can use the result without a test.
int RequireChild(lua_State* L)
{
    SceneObject& obj = SelfObject<SceneObject>(L);
    const std::string path = CheckedString(L, 2);
    const Ostrel::Transform* child = obj.GetTransform()->Find(path);
    if (child == nullptr)
        throw LuaFixedError("RequireChild failed to find child with path: " + path + ", on: " + PathOf(obj));
    return PushObject(L, child->GetSceneObject());
}

int RequireComponent(lua_State* L)
{
    SceneObject& obj = SelfObject<SceneObject>(L);
    const std::string name = CheckedString(L, 2);
    // ClassAt raises its own error for an unknown or non-component class, so the error below means
    // that the class is valid but the object lacks it.
    Component* component = obj.GetComponent(ClassAt(L, 2));
    if (component == nullptr)
        throw LuaFixedError("RequireComponent failed to get component with type name: " + name +
                            ", on: " + PathOf(obj));
    return PushObject(L, component);
}

// Both strings are checked first, then the child is looked up, and the class name is resolved
// last. With a wrong path and an unknown class together, the script therefore hears about the
// path.
int RequireChildComponent(lua_State* L)
{
    SceneObject& obj = SelfObject<SceneObject>(L);
    const std::string path = CheckedString(L, 2);
    const std::string name = CheckedString(L, 3);
    const Ostrel::Transform* child = obj.GetTransform()->Find(path);
    if (child == nullptr)
        throw LuaFixedError("RequireChildComponent failed to find child with path: " + path +
                            ", on: " + PathOf(obj));
    SceneObject& childObject = *child->GetSceneObject();
    Component* component = childObject.GetComponent(ClassAt(L, 3));
    // The message gives the path of the child that was found, not of the object the call was made
    // on, since that is where the component is missing.
    if (component == nullptr)
        throw LuaFixedError("RequireChildComponent failed to get component with type name: " + name +
                            ", on: " + PathOf(childObject));
    return PushObject(L, component);
}

int BringUIPanelTopDepth(lua_State* L)
{
    SelfObject<SceneObject>(L);
    if (!LuaDLL::lua_isnumber(L, 2))
        LuaStatic::ThrowWithTraceback(L, "BringUIPanelTopDepth #2 must be a integer");
    LuaDLL::lua_pushinteger(L, LuaDLL::lua_tointeger(L, 2));
    return 1;
}

int RenderHide(lua_State* L)
{
    SceneObject& obj = SelfObject<SceneObject>(L);
    LuaStatic::RenderHide(obj, LuaDLL::lua_toboolean(L, 2));
    return 0;
}

int RemoveOstrelEventListeners(lua_State* L)
{
    LuaOstrelEventHandlerImpl::RemoveAllHandlers(SelfObject<SceneObject>(L));
    return 0;
}

int RemoveOstrelEventListenersInChildren(lua_State* L)
{
    LuaOstrelEventHandlerImpl::RemoveAllHandlersInChildren(SelfObject<SceneObject>(L));
    return 0;
}

// Moves the object one step for this frame and is meant to be called again each frame; the map
// entry carries the velocity from one call to the next. Arrival is not detected, so the entry
// stays until SmoothMoveEnd or until a purge finds the object destroyed.
int SmoothMoveTo(lua_State* L)
{
    SceneObject& obj = SelfObject<SceneObject>(L);
    const Ostrel::Vector3 target = LuaStatic::ReadVector3FromLua(L, 2);
    const float smoothTime = LuaDLL::lua_tofloat(L, 3);
    // Purging comes before the entry is looked up: a new entry has a null handle until the
    // assignment below, and a purge in between would erase it and leave the reference dangling.
    if (s_smoothMoveVelocityDic.size() >= s_smoothMovePurgeAt)
        PurgeDestroyedMoves();
    SmoothMove& move = s_smoothMoveVelocityDic[obj.GetInstanceId()];
    move.object = &obj;
    Ostrel::Transform& transform = *obj.GetTransform();
    transform.SetPosition(Ostrel::Vector3::SmoothDamp(transform.Position(), target, move.velocity, smoothTime,
                                                      Ostrel::Time::DeltaTime()));
    return 0;
}

int SmoothMoveEnd(lua_State* L)
{
    // Forgets the velocity, so a later SmoothMoveTo starts afresh. Erasing an id that is not in
    // the map does nothing, so ending a move twice, or one never begun, is harmless.
    s_smoothMoveVelocityDic.erase(SelfObject<SceneObject>(L).GetInstanceId());
    return 0;
}

int IsLuaOstrelEventHandler(lua_State* L)
{
    Component& component = LuaStatic::CheckRequiredObj<Component>(L, 1);
    // A cast across from the component to an interface that its class may implement. A component
    // that does not implement it answers false here, so scripts can ask before adding listeners.
    LuaDLL::lua_pushboolean(L, dynamic_cast<ILuaOstrelEventHandler*>(&component) != nullptr);
    return 1;
}

int AddOstrelEventListener(lua_State* L)
{
    ILuaOstrelEventHandler& handler = HandlerAt(L);
    // Runs after the handler is fetched and directly before AddHandler, because it leaves the
    // function on top of the stack; a push in between would hide it.
    const ObjectRef event = EventAndFunction(L);
    handler.GetLuaOstrelEventHandlerImpl().AddHandler(L, event);
    return 0;
}

// Takes the same arguments as AddOstrelEventListener, and returns to the script the boolean that
// RemoveHandler reports.
int RemoveOstrelEventListener(lua_State* L)
{
    ILuaOstrelEventHandler& handler = HandlerAt(L);
    const ObjectRef event = EventAndFunction(L);
    LuaDLL::lua_pushboolean(L, handler.GetLuaOstrelEventHandlerImpl().RemoveHandler(L, event));
    return 1;
}

// Clears the listeners of this one component, while RemoveOstrelEventListeners takes a scene
// object.
int RemoveComponentOstrelEventListeners(lua_State* L)
{
    HandlerAt(L).GetLuaOstrelEventHandlerImpl().RemoveAllHandlers(L);
    return 0;
}

} // namespace SceneObjectLuaFunctions
