// The scripts' scene-unload hook and the "GameUtil" function that sets it.
#include "scriptlib/SceneHelper.h"

#include "luabridge/LuaDLL.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "scriptlib/GameLuaInterface.h"
#include "util/StopGameCleaner.h"

#include <algorithm>

namespace
{

// The game stop closes the Lua state after its resets: the handlers go first.
const bool s_registered = StopGameCleaner::Register(&SceneHelper::DetachAll);

// Frees the reference in its own live state, or forgets it.
void Release(LuaRegistryRef& callbackRef)
{
    // A reference may only be freed in the Lua state that made it. With no current state, or a
    // different one, the reference is dropped without touching Lua.
    lua_State* L = wLua::Current();
    if (L != nullptr && callbackRef.BelongsTo(L))
        callbackRef.Unref(L);
    else
        callbackRef.Abandon();
}

} // namespace

void SceneHelper::RemoveNewest()
{
    if (unLoadedAction == 0)
        return;
    // Detached from the event before its reference is freed, so the event can no longer reach a
    // freed function. After attaching A and then B, one call removes B; a second returns at once
    // and A stays.
    Detach(unLoadedAction);
    unLoadedAction = 0;
    const std::shared_ptr<LuaRegistryRef> callbackRef = std::move(unLoaded_callbackRef);
    unLoaded_callbackRef.reset();
    if (callbackRef != nullptr)
        Release(*callbackRef);
}

void SceneHelper::Attach(lua_State* L, int index)
{
    LuaDLL::lua_pushvalue(L, index);
    std::shared_ptr<LuaRegistryRef> callbackRef = LuaRegistryRef::CreateRef(L);
    // The listener shares ownership of the reference, as do the list entry and the remembered
    // newest handler. Earlier handlers are left attached.
    const Ostrel::Scenes::ListenerId listener = Ostrel::Scenes::AddSceneUnloaded(
        [callbackRef](Ostrel::SceneHandle scene) { OnSceneUnloaded(callbackRef, scene); });
    s_attached.push_back({listener, callbackRef});
    unLoadedAction = listener;
    unLoaded_callbackRef = std::move(callbackRef);
}

void SceneHelper::DetachAll()
{
    std::vector<Attached> attached;
    // The list is emptied first, so the loop works on its own copy and HandlerCount is already 0
    // while the handlers are being released.
    attached.swap(s_attached);
    for (Attached& handler : attached)
    {
        Ostrel::Scenes::RemoveSceneUnloaded(handler.listener);
        Release(*handler.callbackRef);
    }
    unLoadedAction = 0;
    unLoaded_callbackRef.reset();
}

// Removes the handler from the event and the list but does not free its Lua reference; that is
// left to the caller.
void SceneHelper::Detach(Ostrel::Scenes::ListenerId listener)
{
    Ostrel::Scenes::RemoveSceneUnloaded(listener);
    std::erase_if(s_attached, [listener](const Attached& handler) { return handler.listener == listener; });
}

void SceneHelper::OnSceneUnloaded(const std::shared_ptr<LuaRegistryRef>& callbackRef,
                                  Ostrel::SceneHandle scene)
{
    lua_State* L = wLua::Current();
    if (L == nullptr || !callbackRef->BelongsTo(L))
    {
        // Its state has closed: it can never be called again.
        const auto self =
            std::find_if(s_attached.begin(), s_attached.end(),
                         [&](const Attached& handler) { return handler.callbackRef == callbackRef; });
        if (self != s_attached.end())
        {
            // If this was the newest handler, it is forgotten, so that RemoveNewest does not act
            // on a listener already gone.
            if (self->listener == unLoadedAction)
            {
                unLoadedAction = 0;
                unLoaded_callbackRef.reset();
            }
            Detach(self->listener);
        }
        callbackRef->Abandon();
        return;
    }
    callbackRef->PushValue(L);
    if (!LuaDLL::lua_isfunction(L, -1))
    {
        // A handler attached with nil ends here; the pop restores the stack to its height before
        // PushValue.
        LuaDLL::lua_pop(L, 1);
        return;
    }
    // The scene is pushed above the function as its single argument, which the 1 in the call
    // counts.
    LuaStatic::AddValue(L, scene);
    wLua::L->Call(1);
}

int GameLuaInterface::SetSceneUnloadedAction(lua_State* L)
{
    // Removal comes before attaching, or it would remove the new handler. So (true, f) replaces
    // the newest handler, (false, f) adds one, and (true) only removes.
    if (LuaDLL::lua_toboolean(L, 1))
        SceneHelper::RemoveNewest();
    // Counts the arguments passed: an explicit nil as the second still attaches a handler, one
    // that calls nothing.
    if (LuaDLL::lua_gettop(L) < 2)
        return 0;
    SceneHelper::Attach(L, 2);
    return 0;
}
