// The resource functions of the "GameUtil" library: script loads over the
// resource manager with one-shot Lua callbacks, manual ids, and the options
// and limits of the loader and the task queue.
//
// Each asynchronous load takes a completion record from a pool and hands the
// resource manager a callback that captures only the record's address, which
// std::function keeps without allocating; the record returns to the pool when
// its callback has run, so loads allocate nothing in the steady state.
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "platform/engine/EngineLog.h"
#include "resources/AFileWrapper.h"
#include "resources/FileLoader.h"
#include "resources/ResourceLoader.h"
#include "resources/ResourceManager.h"
#include "scriptlib/GameLuaConventions.h"
#include "scriptlib/GameLuaInterface.h"
#include "util/StringOridnalExtensions.h"
#include "util/TaskQueue.h"

#include <memory>
#include <string>
#include <vector>

using namespace GameLuaConventions;

namespace
{

constexpr std::string_view kResourceExtension = ".rzbext";

// The state of one asynchronous load of a script, from the call to its
// completion.
struct AsyncLoadEx_Manually_CallbackExtraArg
{
    bool manually = false;
    std::string resname;
    // A registry reference, valid from AsyncLoadScript until OnAsyncLoadFinished releases it.
    int callbackRef = LUA_NOREF;
    bool clearBundle = true;
};

// Owns the records in m_all and lists the idle ones in m_free. A record stays at its address while
// the pool lives, even when m_all grows, because only the owning pointers move; the load callbacks
// depend on that. Three loads under way at once make three records, and later loads reuse them as
// long as no more than three overlap.
class CompletionPool
{
public:
    // A reused record still holds the values of its last load, so the caller must set each field.
    AsyncLoadEx_Manually_CallbackExtraArg* Take()
    {
        if (m_free.empty())
        {
            m_all.push_back(std::make_unique<AsyncLoadEx_Manually_CallbackExtraArg>());
            return m_all.back().get();
        }
        AsyncLoadEx_Manually_CallbackExtraArg* record = m_free.back();
        m_free.pop_back();
        return record;
    }
    // To be called once for each Take: a record listed twice would be handed to two loads, and the
    // second would overwrite the callback of the first.
    void Give(AsyncLoadEx_Manually_CallbackExtraArg* record) { m_free.push_back(record); }

private:
    std::vector<std::unique_ptr<AsyncLoadEx_Manually_CallbackExtraArg>> m_all;
    std::vector<AsyncLoadEx_Manually_CallbackExtraArg*> m_free;
};

CompletionPool& Pool()
{
    static CompletionPool s_pool;
    return s_pool;
}

// Arguments 3 to 5 keep their default unless they are booleans.
bool OptBoolean(lua_State* L, int index, bool def)
{
    return LuaDLL::lua_isboolean(L, index) ? LuaDLL::lua_toboolean(L, index) : def;
}

void WarnIfSuspicious(lua_State* L, const std::string& path)
{
    // A different extension only causes a warning, and the load goes ahead with the path as given.
    if (!StringOridnalExtensions::EndsWithOrdinal(path, kResourceExtension))
        WarnWithTraceback(L, "Probably wrong resource path: " + path);
}

// The shared completion handler of every asynchronous script load.
void OnAsyncLoadFinished(AsyncLoadEx_Manually_CallbackExtraArg* record, int id, Ostrel::Object* asset)
{
    // Copied before the record goes back, because the script callback below may start a new load
    // that takes this very record and overwrites it.
    const AsyncLoadEx_Manually_CallbackExtraArg arg = *record;
    Pool().Give(record);
    // Stands before the look-up of the Lua state, so the bundle is queued for unloading even when
    // no state is left to call.
    if (arg.clearBundle)
        ResourceManager::QueueUnloadCachedBundleRecursively(arg.resname);
    LuaState* const lua = wLua::L.get();
    lua_State* const L = lua != nullptr ? lua->L() : nullptr;
    if (L == nullptr)
        return;
    LuaDLL::lua_rawgeti(L, LUA_REGISTRYINDEX, arg.callbackRef);
    // The reference is released before the call, and the copy on the stack keeps the function
    // alive. The callback thus runs at most once, and an error in it leaves no reference behind.
    LuaDLL::luaL_unref(L, LUA_REGISTRYINDEX, arg.callbackRef);
    if (LuaDLL::lua_isnoneornil(L, -1))
    {
        LuaDLL::lua_pop(L, 1);
        return;
    }
    if (!LuaDLL::lua_isfunction(L, -1))
        Ostrel::EngineLog::LogError("LuaError: callback is not function for res: " + arg.resname);
    // The lower copy stays under the call, for the failure message and the final pop. A manual
    // load calls with the id and the asset, a plain one with the asset alone.
    LuaDLL::lua_pushvalue(L, -1);
    if (arg.manually)
        LuaDLL::lua_pushinteger(L, id);
    if (asset != nullptr)
        LuaStatic::AddSceneObject2Lua(L, ObjectRef(asset));
    else
    {
        LuaDLL::lua_pushnil(L);
        // A manual load that ends with id 0 passes nil to the callback without a warning.
        if (!arg.manually || id != 0)
        {
            // Picks the lower copy of the function. With an id the stack is function, function,
            // id, nil, so it lies at -4; without one it lies at -3. GetFunctionInfo has to take
            // the pushed value off again, or the argument count of the call below would be wrong.
            LuaDLL::lua_pushvalue(L, arg.manually ? -4 : -3);
            const KTString info = lua->GetFunctionInfo();
            Ostrel::EngineLog::LogWarning("LuaAsyncLoadResource failed to load: " + arg.resname +
                                          ", cb: " + (info != nullptr ? *info : std::string()));
        }
    }
    if (!lua->PCallWithFunctionInfo(arg.manually ? 2 : 1, 0))
    {
        const KTString error = LuaDLL::lua_tostring(L, -1);
        // Removes the error and the lower copy of the function; after a success only that copy is
        // left to pop.
        LuaDLL::lua_pop(L, 2);
        Ostrel::EngineLog::LogError("LuaError: " + (error != nullptr ? *error : std::string()));
        return;
    }
    LuaDLL::lua_pop(L, 1);
}

int AsyncLoadScript(lua_State* L, bool manually)
{
    const std::string path = AFileWrapper::checkAndUnifyPath(L, 1);
    // An empty path is reported but not refused; the load is still started and its result reaches
    // the callback.
    if (path.empty())
        WarnWithTraceback(L, "AsyncLoad path is empty");
    WarnIfSuspicious(L, path);
    LuaStatic::CheckFunction(L, 2);
    const bool clearBundle = OptBoolean(L, 3, true);
    ResLoadOptions options;
    options.syncIO = OptBoolean(L, 4, GameLuaInterface::m_bDefaultSyncIO);
    options.createImmediate = OptBoolean(L, 5, GameLuaInterface::m_bDefaultCreateImmediate);
    const std::int32_t priority =
        LuaDLL::luaL_optint(L, 6, static_cast<std::int32_t>(TaskQueuePriority::Normal));
    // Checked before a record is taken or the callback is kept, like the arguments above, so a
    // refused call uses up neither.
    TaskQueue::CheckPriority(static_cast<TaskQueuePriority>(priority));
    options.priority = static_cast<TaskQueuePriority>(priority);

    AsyncLoadEx_Manually_CallbackExtraArg* record = Pool().Take();
    record->manually = manually;
    record->resname = path;
    record->clearBundle = clearBundle;
    record->callbackRef = KeepValue(L, 2);
    if (manually)
    {
        // The record must not be touched after this call, since a completion that has already run
        // would have put it back into the pool.
        const int id = ResourceManager::AsyncLoadResourceManually(
            path, options,
            [record](int resId, Ostrel::Object* asset) { OnAsyncLoadFinished(record, resId, asset); });
        LuaDLL::lua_pushinteger(L, id);
        return 1;
    }
    ResourceManager::AsyncLoadResource(
        path, options, [record](Ostrel::Object* asset) { OnAsyncLoadFinished(record, 0, asset); });
    return 0;
}

// Returns the asset and the finished flag, with the id in front for a manual load. The count at
// the end has to match these pushes.
int SyncLoadScript(lua_State* L, bool manually)
{
    const std::string path = AFileWrapper::checkAndUnifyPath(L, 1);
    WarnIfSuspicious(L, path);
    const bool clearBundle = OptBoolean(L, 2, true);
    bool finished = false;
    Ostrel::Object* asset = nullptr;
    int id = 0;
    if (manually)
        id = ResourceManager::LoadResourceManually(path, asset, finished);
    else
        asset = ResourceManager::LoadResource(path, finished);
    if (clearBundle)
        ResourceManager::QueueUnloadCachedBundleRecursively(path);
    if (manually)
        LuaDLL::lua_pushnumber(L, id);
    if (asset != nullptr)
        LuaStatic::AddSceneObject2Lua(L, ObjectRef(asset));
    else
    {
        LuaDLL::lua_pushnil(L);
        // Nil without the finished flag is not reported as a failure; the script can tell the two
        // cases apart by the last result.
        if (finished)
            WarnWithTraceback(L, "LuaSyncLoadResource failed to load: " + path);
    }
    LuaDLL::lua_pushboolean(L, finished);
    return manually ? 3 : 2;
}

} // namespace

int GameLuaInterface::SetDefaultSyncIO(lua_State* L)
{
    // Read by AsyncLoadScript at each call when argument 4 is no boolean, so a change affects
    // later loads and not those already started.
    m_bDefaultSyncIO = LuaDLL::lua_toboolean(L, 1);
    return 0;
}

int GameLuaInterface::SetDefaultCreateImmidiate(lua_State* L)
{
    // The same kind of default, for argument 5 of the asynchronous loads.
    m_bDefaultCreateImmediate = LuaDLL::lua_toboolean(L, 1);
    return 0;
}

int GameLuaInterface::SetLoadTimeLimit(lua_State* L)
{
    TaskQueue::Instance().SetTaskTimeLimit(LuaDLL::lua_tofloat(L, 1));
    return 0;
}

int GameLuaInterface::SetCreateImmidiateThreshold(lua_State* L)
{
    ResourceLoader::SetCreateImmidiateThreshold(LuaDLL::lua_tointeger(L, 1));
    return 0;
}

int GameLuaInterface::SetSmallBundleLoadFromMemory(lua_State* L)
{
    ResourceLoader::SetSmallBundleLoadFromMemory(LuaDLL::lua_toboolean(L, 1));
    // The size is set even when the first argument switches the option off, so a call that omits
    // it stores 0.
    ResourceLoader::SetSmallBundleLoadFromMemorySize(LuaDLL::lua_tointeger(L, 2));
    return 0;
}

int GameLuaInterface::SetFileLoaderLowPriority(lua_State* L)
{
    FileLoader::SetThreadPriority(LuaDLL::lua_toboolean(L, 1) ? ThreadPriority::BelowNormal
                                                              : ThreadPriority::Normal);
    return 0;
}

int GameLuaInterface::EnableIOLog(lua_State* L)
{
    FileLoader::EnableLog(LuaDLL::lua_toboolean(L, 1));
    return 0;
}

int GameLuaInterface::GetIOLog(lua_State* L)
{
    PushBytes(L, FileLoader::GetLog());
    return 1;
}

int GameLuaInterface::AsyncLoad(lua_State* L)
{
    return AsyncLoadScript(L, false);
}

int GameLuaInterface::AsyncLoadManually(lua_State* L)
{
    return AsyncLoadScript(L, true);
}

int GameLuaInterface::SyncLoad(lua_State* L)
{
    return SyncLoadScript(L, false);
}

int GameLuaInterface::SyncLoadManually(lua_State* L)
{
    return SyncLoadScript(L, true);
}

int GameLuaInterface::AsyncReleaseManually(lua_State* L)
{
    ResourceManager::AsyncReleaseResourceManually(LuaDLL::luaL_checkinteger(L, 1));
    return 0;
}

int GameLuaInterface::ReleaseCopiableResourceManually(lua_State* L)
{
    ResourceManager::ReleaseCopiableResourceManually(LuaDLL::luaL_checkinteger(L, 1));
    return 0;
}

int GameLuaInterface::DuplicateResourceManually(lua_State* L)
{
    // The script receives the id that the manager returns for the duplicate, next to the one it
    // passed in.
    LuaDLL::lua_pushinteger(L, ResourceManager::DuplicateResourceManually(LuaDLL::luaL_checkinteger(L, 1)));
    return 1;
}

int GameLuaInterface::ClearResourceCache(lua_State*)
{
    ResourceManager::UnloadAllResources();
    return 0;
}
