// Handing a file job's results to its Lua callback.
#include "resources/FileJobCallback.h"

#include "luabridge/LuaState.h"
#include "util/MainThreadTask.h"

namespace FileJobCallback
{

// Makes a second reference to the same Lua value, so that Invoke can release the job's one without
// touching the caller's. A nil callback or one from another Lua state gives null, and Post then
// calls nothing.
std::shared_ptr<LuaRegistryRef> Own(const std::shared_ptr<LuaRegistryRef>& callback)
{
    lua_State* L = wLua::Current();
    if (callback == nullptr || L == nullptr || !callback->hasNonNilRef() || !callback->BelongsTo(L))
        return nullptr;
    callback->PushValue(L);
    return LuaRegistryRef::CreateRef(L);
}

void Post(std::shared_ptr<LuaRegistryRef> callback, FirstResult first, std::string errorText)
{
    MainThreadTask::RunAsync(
        [callback = std::move(callback), first = std::move(first), errorText = std::move(errorText)]
        {
            if (callback)
                Invoke(*callback, first, errorText);
        });
}

void Invoke(LuaRegistryRef& callback, const FirstResult& first, const std::string& errorText)
{
    lua_State* L = wLua::Current();
    if (L == nullptr || !callback.hasNonNilRef() || !callback.BelongsTo(L))
    {
        // The reference's state is no longer the current one, so there is nothing to unref it
        // from.
        callback.Abandon();
        return;
    }
    if (!LuaDLL::lua_checkstack(L, 10))
    {
        callback.Unref(L);
        return;
    }
    callback.PushValue(L);
    // The value is already on the stack, so the call still works, and a second Invoke finds no
    // reference.
    callback.Unref(L);
    if (const bool* flag = std::get_if<bool>(&first))
        LuaDLL::lua_pushboolean(L, *flag);
    else
        LuaDLL::lua_pushlstring(L, std::get<std::string>(first).data(),
                                static_cast<int>(std::get<std::string>(first).size()));
    LuaDLL::lua_pushlstring(L, errorText.data(), static_cast<int>(errorText.size()));
    // The 2 matches the two results pushed above the function.
    wLua::L->Call(2);
}

} // namespace FileJobCallback
