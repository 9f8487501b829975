// The per-component store of Lua callbacks on engine events: the sixteen
// event kinds, the host listeners, the dispatch and its indices.
#include "luabridge/LuaOstrelEventHandlerImpl.h"

#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "platform/canvas/ILuaOstrelEventHandler.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/EventData.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <tuple>

namespace
{

using namespace Ostrel;
using namespace Ostrel::Events;
using Record = LuaOstrelEventHandlerImpl::CallbackListInfo;

// The sixteen kinds, in the order in which an event's type is tested.
using EventKinds =
    std::tuple<PersistentEvent<>, PersistentEvent<bool>, PersistentEvent<std::string>, PersistentEvent<int>,
               PersistentEvent<char16_t>, PersistentEvent<std::uint8_t>, PersistentEvent<float>,
               PersistentEvent<double>, PersistentEvent<Vector2>, PersistentEvent<Vector3>,
               PersistentEvent<Color>, PersistentEvent<PointerEventData*>, PersistentEvent<AxisEventData*>,
               PersistentEvent<std::string, Component*, BaseEventData*>, PersistentEvent<SceneObject*>,
               PersistentEvent<int, int, std::string, std::string>>;

// Pushes one event argument; returns the number of Lua values.
int PushArgument(lua_State* L, bool value)
{
    LuaDLL::lua_pushboolean(L, value);
    return 1;
}
int PushArgument(lua_State* L, const std::string& value)
{
    // The length is passed explicitly, so text with zero bytes inside arrives whole.
    LuaDLL::lua_pushlstring(L, value.data(), static_cast<int>(value.size()));
    return 1;
}
template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) int PushArgument(lua_State* L, T value)
{
    // char16_t and uint8_t are unsigned, so the codes stay 0..65535 and 0..255.
    LuaDLL::lua_pushinteger(L, static_cast<std::int64_t>(value));
    return 1;
}
template <class T>
requires std::is_floating_point_v<T>
int PushArgument(lua_State* L, T value)
{
    // Widening is exact, so a float 0.1 shows up in Lua as about 0.10000000149.
    LuaDLL::lua_pushnumber(L, static_cast<double>(value));
    return 1;
}
int PushArgument(lua_State* L, const Vector2& value)
{
    // A vector reaches the callback as separate numbers, so a Vector2 event calls it with two
    // parameters and not with one table.
    LuaStatic::ExpandWriteVector2ToLua(L, value);
    return 2;
}
int PushArgument(lua_State* L, const Vector3& value)
{
    LuaStatic::ExpandWriteVector3ToLua(L, value);
    return 3;
}
int PushArgument(lua_State* L, const Color& value)
{
    LuaStatic::ExpandWriteColorToLua(L, value);
    return 4;
}
template <class T> int PushArgument(lua_State* L, T* object)
{
    return LuaStatic::AddSceneObject2Lua(L, object);
}

// Calls the callback of ref with copies of the n values below the top.
void CallOne(lua_State* L, int ref, int n)
{
    const int top = LuaDLL::lua_gettop(L);
    // Room for the function and its n copies, with one slot to spare.
    if (!LuaDLL::lua_checkstack(L, n + 2))
    {
        EngineLog::LogError("LuaError: LuaOstrelEventHandler failed to call callback: stack overflow");
        return;
    }
    LuaDLL::lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    // With top 5 and n 2, this copies indices 4 and 5 in order; the originals stay for the next
    // callback.
    for (int i = 1; i <= n; ++i)
        LuaDLL::lua_pushvalue(L, top - n + i);
    // A failure is logged and not passed on, so one bad callback does not keep the rest of the
    // list from running.
    if (!LuaDLL::pcallWithTraceback(L, n, 0))
    {
        const KTString text = LuaDLL::lua_tostring(L, -1);
        LuaDLL::lua_pop(L, 1);
        EngineLog::LogError("LuaError: LuaOstrelEventHandler failed to call callback: " +
                            (text != nullptr ? *text : std::string("(error object is not a string)")));
    }
    // Returns to the height at entry whatever the call left behind, because Dispatch counts on its
    // n values being on top.
    LuaDLL::lua_settop(L, top);
}

// Calls every callback of the record with the n values on top, then pops them.
void Dispatch(lua_State* L, Record& record, int n)
{
    const int top = LuaDLL::lua_gettop(L);
    record.iCallNext = 0;
    // The end is fixed before the first call, so a callback added during the dispatch waits for
    // the next event. Both positions live in the record because RemoveHandler has to shift them
    // while the loop runs.
    record.iCallEnd = static_cast<int>(record.callbackRefList.size());
    while (record.iCallNext < record.iCallEnd)
    {
        const int ref = record.callbackRefList[static_cast<std::size_t>(record.iCallNext)];
        // Advanced before the call, so a callback that removes itself lies below iCallNext. With
        // three callbacks, the first one removing itself turns next 1 and end 3 into 0 and 2, and
        // the loop goes on with the old second one.
        ++record.iCallNext;
        CallOne(L, ref, n);
    }
    LuaDLL::lua_settop(L, top - n);
    // At -1 no list index is below either position, so RemoveHandler leaves them alone between
    // dispatches.
    record.iCallNext = -1;
    record.iCallEnd = -1;
}

template <class... A> void OnEvent(const std::weak_ptr<Record>& weak, const A&... args)
{
    // Alive to the end of the dispatch, whatever the callbacks remove.
    const std::shared_ptr<Record> record = weak.lock();
    lua_State* L = wLua::Current();
    if (record == nullptr || L == nullptr)
        return;
    if (!LuaDLL::lua_checkstack(L, 8))
    {
        EngineLog::LogError("LuaError: LuaOstrelEventHandler failed to call callback: stack overflow");
        return;
    }
    // Counts Lua values, not C++ arguments: a Color adds 4, and an event without arguments gives
    // 0.
    const int n = (0 + ... + PushArgument(L, args));
    Dispatch(L, *record, n);
}

template <class... A>
PersistentEventBase::ListenerId Attach(PersistentEvent<A...>& event, const std::shared_ptr<Record>& record)
{
    // The event holds a weak pointer, so it does not keep the record alive; once the record is
    // gone, OnEvent returns without doing anything.
    return event.AddListener([weak = std::weak_ptr<Record>(record)](const A&... args)
                             { OnEvent(weak, args...); });
}

// Attaches the host listener of the event's kind; false for no kind.
template <std::size_t I = 0>
bool AttachByKind(PersistentEventBase& event, const std::shared_ptr<Record>& record)
{
    // The recursion runs over the tuple's types at compile time and stops one past the last kind.
    if constexpr (I == std::tuple_size_v<EventKinds>)
        return false;
    else
    {
        using Kind = std::tuple_element_t<I, EventKinds>;
        if (auto* typed = dynamic_cast<Kind*>(&event))
        {
            record->eventListener = Attach(*typed, record);
            return true;
        }
        return AttachByKind<I + 1>(event, record);
    }
}

// The same walk as AttachByKind but without attaching, which lets AddHandler refuse an event
// before it changes anything.
template <std::size_t I = 0> bool IsOfAKind(const PersistentEventBase& event)
{
    if constexpr (I == std::tuple_size_v<EventKinds>)
        return false;
    else
        return dynamic_cast<const std::tuple_element_t<I, EventKinds>*>(&event) != nullptr ||
               IsOfAKind<I + 1>(event);
}

// The event of the reference, or null when it holds no event.
PersistentEventBase* EventOf(const ObjectRef& event)
{
    return dynamic_cast<PersistentEventBase*>(event.GetEngineObject());
}

std::string TypeNameOf(const ObjectRef& object)
{
    const HostType* type = object.DynamicType(TypeOf<Ostrel::Object>());
    return type != nullptr ? std::string(type->FullName()) : std::string("null");
}

void ForEachHandler(const std::vector<Component*>& components)
{
    for (Component* component : components)
    {
        // Components without the callback interface are passed over.
        if (auto* handler = dynamic_cast<ILuaOstrelEventHandler*>(component))
            handler->GetLuaOstrelEventHandlerImpl().RemoveAllHandlers();
    }
}

} // namespace

LuaOstrelEventHandlerImpl::~LuaOstrelEventHandlerImpl()
{
    // Detaches from events that may outlive this store; after an earlier RemoveAllHandlers the map
    // is null and this does nothing.
    RemoveAllHandlers();
}

// Expects the callback on top of the stack and takes it off. When the event is refused, the
// exception leaves before the value is popped.
void LuaOstrelEventHandlerImpl::AddHandler(lua_State* L, const ObjectRef& event)
{
    PersistentEventBase* engineEvent = EventOf(event);
    if (engineEvent == nullptr || !IsOfAKind(*engineEvent))
        throw std::runtime_error("LuaOstrelEventHandler got unknown ostrelEvent type: " + TypeNameOf(event));
    if (m_callbackMap == nullptr)
        m_callbackMap = std::make_unique<CallbackMap>();
    // One record, and so one host listener, serves an event however many callbacks it has; a slot
    // that is still null marks the event's first callback.
    std::shared_ptr<Record>& slot = (*m_callbackMap)[engineEvent->GetInstanceId()];
    if (slot == nullptr)
    {
        auto record = std::make_shared<Record>();
        record->ostrelEvent = engineEvent;
        AttachByKind(*engineEvent, record);
        slot = std::move(record);
    }
    const int ref = LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX);
    // A nil callback yields LUA_REFNIL, which holds nothing to call and is not listed.
    if (ref != LUA_NOREF && ref != LUA_REFNIL)
        slot->callbackRefList.push_back(ref);
}

// Removes the first callback equal to the value on top of the stack and pops that value whether or
// not a match is found. A function added twice therefore needs two calls.
bool LuaOstrelEventHandlerImpl::RemoveHandler(lua_State* L, const ObjectRef& event)
{
    Record* record = nullptr;
    if (const PersistentEventBase* engineEvent = EventOf(event);
        engineEvent != nullptr && m_callbackMap != nullptr)
    {
        const auto found = m_callbackMap->find(engineEvent->GetInstanceId());
        record = found != m_callbackMap->end() ? found->second.get() : nullptr;
    }
    for (std::size_t i = 0; record != nullptr && i < record->callbackRefList.size(); ++i)
    {
        LuaDLL::lua_rawgeti(L, LUA_REGISTRYINDEX, record->callbackRefList[i]);
        // Raw comparison runs no metamethods, so a script cannot run in the middle of the search.
        const bool equal = LuaDLL::lua_rawequal(L, -1, -2) != 0;
        LuaDLL::lua_pop(L, 1);
        if (!equal)
            continue;
        LuaDLL::luaL_unref(L, LUA_REGISTRYINDEX, record->callbackRefList[i]);
        // The record stays attached even when its list becomes empty, and a later AddHandler for
        // the same event uses it again.
        record->callbackRefList.erase(record->callbackRefList.begin() + static_cast<std::ptrdiff_t>(i));
        const int index = static_cast<int>(i);
        // Keeps a running dispatch on course. With next 3 and end 4, removing index 0 gives 2 and
        // 3, so the old index 3 is still called; removing index 3 lowers just the end, and the
        // loop stops.
        if (index < record->iCallNext)
            --record->iCallNext;
        if (index < record->iCallEnd)
            --record->iCallEnd;
        LuaDLL::lua_pop(L, 1);
        return true;
    }
    LuaDLL::lua_pop(L, 1);
    return false;
}

void LuaOstrelEventHandlerImpl::RemoveAllHandlers()
{
    RemoveAllHandlers(wLua::Current());
}

void LuaOstrelEventHandlerImpl::RemoveAllHandlers(lua_State* L)
{
    if (m_callbackMap == nullptr)
        return;
    // Taken out first: a listener detached here may belong to a dispatch
    // that is running, which keeps its own record.
    const std::unique_ptr<CallbackMap> map = std::move(m_callbackMap);
    for (const auto& [id, record] : *map)
    {
        // Without a state there is no registry to give the numbers back to, but the lists are
        // still cleared and the host listeners detached.
        if (L != nullptr)
        {
            for (const int ref : record->callbackRefList)
                LuaDLL::luaL_unref(L, LUA_REGISTRYINDEX, ref);
        }
        record->callbackRefList.clear();
        // The event may have been destroyed before this store, in which case there is no listener
        // to detach.
        if (PersistentEventBase* event = record->ostrelEvent.Get())
            event->RemoveListener(record->eventListener);
        // Equal positions end a dispatch of this record that is still running, as its loop needs
        // next to be below end.
        record->iCallNext = -1;
        record->iCallEnd = -1;
    }
}

void LuaOstrelEventHandlerImpl::RemoveAllHandlers(const SceneObject& obj)
{
    std::vector<Component*> components;
    // Asks for the base component type, as the callback interface is found by the cast in
    // ForEachHandler.
    obj.GetComponents(ComponentType::Of<Component>(), components);
    ForEachHandler(components);
}

void LuaOstrelEventHandlerImpl::RemoveAllHandlersInChildren(const SceneObject& obj)
{
    ForEachHandler(obj.GetComponentsInChildren(ComponentType::Of<Component>(), true));
}
