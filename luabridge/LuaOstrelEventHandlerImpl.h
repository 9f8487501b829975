// LuaOstrelEventHandlerImpl: one component's store of Lua callbacks on
// engine events. Per event (by the event's identity) it keeps the ordered
// list of the callbacks' registry references and exactly one host listener
// on the event, which pushes the event's arguments once and calls the
// callbacks one after the other with copies of them through the protected
// call with traceback. A failing callback is logged and the others run.
//
// During a dispatch two indices mark the next callback and the end: removing
// a callback already called (or the running one) skips none of the rest,
// removing one not yet called keeps it from being called, a callback added
// is first called by the next dispatch, and RemoveAllHandlers ends the
// dispatch after the running callback. A dispatch keeps its record alive to
// its end, so a callback may destroy the component or remove its handlers.
//
// The event's kind (one of sixteen argument lists) is the first of the
// engine event types that the event is an instance of; what each pushes:
//   ()                          nothing
//   (bool)                      a boolean
//   (string)                    a string
//   (int32)                     an integer
//   (char16_t)                  an integer 0..65535
//   (uint8)                     an integer 0..255
//   (float), (double)           a number
//   (Vector2), (Vector3)        two or three numbers
//   (Color)                     four numbers r, g, b, a
//   (PointerEventData*)         its handle
//   (AxisEventData*)            its handle
//   (string, Component*, BaseEventData*)  a string and two handles
//   (SceneObject*)              its handle
//   (int32, int32, string, string)        two integers and two strings
//
// Main thread (or the worker during the worker-thread Lua job, whose
// exclusive use of the Lua state keeps the two apart); no lock.
#pragma once

#include "luabridge/LuaDLL.h"
#include "luabridge/ObjectRef.h"
#include "platform/engine/PersistentEvent.h"
#include "platform/engine/SceneObject.h"

#include <memory>
#include <unordered_map>
#include <vector>

class LuaOstrelEventHandlerImpl
{
public:
    LuaOstrelEventHandlerImpl() = default;
    // Detaches every listener (and releases the references while a Lua
    // state exists).
    ~LuaOstrelEventHandlerImpl();
    LuaOstrelEventHandlerImpl(const LuaOstrelEventHandlerImpl&) = delete;
    LuaOstrelEventHandlerImpl& operator=(const LuaOstrelEventHandlerImpl&) = delete;

    // The value on top of L's stack (popped) becomes the event's last
    // callback; the first callback of an event attaches the host listener.
    // Throws "LuaOstrelEventHandler got unknown ostrelEvent type: " and the
    // object type's full name for an object that is no event of the sixteen
    // kinds, leaving the value on the stack and the store unchanged.
    void AddHandler(lua_State* L, const ObjectRef& event);
    // Removes the event's first callback that is raw-equal to the value on
    // top (popped) and releases its reference; false when there was none.
    bool RemoveHandler(lua_State* L, const ObjectRef& event);
    // RemoveAllHandlers with the current Lua state, or with none.
    void RemoveAllHandlers();
    // Releases every reference (only with a state), detaches every listener,
    // ends running dispatches and forgets every event.
    void RemoveAllHandlers(lua_State* L);
    // For owners that are not LuaOstrelEventHandler components, at their
    // destruction.
    void OnDestroy() { RemoveAllHandlers(); }

    // RemoveAllHandlers on the store of every component that implements
    // ILuaOstrelEventHandler on obj, or on obj and every descendant,
    // inactive ones included.
    static void RemoveAllHandlers(const Ostrel::SceneObject& obj);
    static void RemoveAllHandlersInChildren(const Ostrel::SceneObject& obj);

    struct CallbackListInfo
    {
        Ostrel::Handle<Ostrel::Events::PersistentEventBase> ostrelEvent;
        Ostrel::Events::PersistentEventBase::ListenerId eventListener = 0;
        std::vector<int> callbackRefList;
        int iCallNext = -1;
        int iCallEnd = -1;
    };

private:
    using CallbackMap = std::unordered_map<int, std::shared_ptr<CallbackListInfo>>;

    std::unique_ptr<CallbackMap> m_callbackMap;
};
