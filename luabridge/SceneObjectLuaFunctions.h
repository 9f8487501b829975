// The hand-written Lua functions of the bound scene-object and component
// classes: component lookups by class name (the component class runs them on
// its own scene object), renderer and audio lists, layers, child lookups and
// the Require... errors, the damped move, and the Lua event callbacks. Each
// is a body for a LuaCFunction trampoline; position 1 holds the object.
//
// Class names are resolved by LuaStringToTypeMapper::RequireTypeByName and
// must name a bound component class. Misses give nil or an empty table;
// only the Require... functions turn a miss into an error, with its message
// alone.
#pragma once

#include "luabridge/LuaDLL.h"
#include "platform/engine/Component.h"
#include "platform/engine/SceneObject.h"

namespace SceneObjectLuaFunctions
{

// The scene object a function of the class Self (scene object or component)
// runs on: the checked object at position 1, or its component's object.
template <class Self> Ostrel::SceneObject& SelfObject(lua_State* L);
template <> Ostrel::SceneObject& SelfObject<Ostrel::SceneObject>(lua_State* L);
template <> Ostrel::SceneObject& SelfObject<Ostrel::Component>(lua_State* L);

// Lookups by class name, for either class.
template <class Self> int GetComponent(lua_State* L);
template <class Self> int GetComponentInChildren(lua_State* L);
template <class Self> int GetComponentInParent(lua_State* L);
template <class Self> int GetComponents(lua_State* L);
template <class Self> int GetComponentsInChildren(lua_State* L);
template <class Self> int GetComponentsInParent(lua_State* L);

// The scene-object class only.
int AddComponent(lua_State* L);
int GetMeshRenderersInChildren(lua_State* L);
int GetRenderersInChildren(lua_State* L);
int GetAudioSourceInChildren(lua_State* L);
int SetLayer(lua_State* L);
int FindChildDirect(lua_State* L);
int FindChildByPrefix(lua_State* L);
int RequireChild(lua_State* L);
int RequireComponent(lua_State* L);
int RequireChildComponent(lua_State* L);
int BringUIPanelTopDepth(lua_State* L);
int RenderHide(lua_State* L);
int RemoveOstrelEventListeners(lua_State* L);
int RemoveOstrelEventListenersInChildren(lua_State* L);
int SmoothMoveTo(lua_State* L);
int SmoothMoveEnd(lua_State* L);

// The component class only.
int IsLuaOstrelEventHandler(lua_State* L);
int AddOstrelEventListener(lua_State* L);
int RemoveOstrelEventListener(lua_State* L);
int RemoveComponentOstrelEventListeners(lua_State* L);

} // namespace SceneObjectLuaFunctions
