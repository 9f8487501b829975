// Stop and restart of the game inside one process: the stop routine, the
// release of bundles still being created, the restart routine and the entry
// component's own reset.
#include "host/ANativeRuntime.h"
#include "host/EntryPoint.h"
#include "host/EntryPointLua.h"
#include "host/EntryPointTimers.h"
#include "luabridge/LuaOstrelEventHandler.h"
#include "luabridge/LuaState.h"
#include "platform/engine/EngineLog.h"
#include "platform/services/EngineAssets.h"
#include "resources/AFileWrapper.h"
#include "resources/ResourceLoader.h"
#include "resources/ResourceManager.h"
#include "update/ObbHelper.h"
#include "util/StopGameCleaner.h"

#include <utility>

// Takes the game down in a fixed order and, for a restart, brings it up again in the same process.
// StopGame and RestartGame both cancel the running routines first, so no half-finished start-up
// goes on against a closing state. StopGameRoutine then lets Lua release the game, unloads
// resources, runs the registered resets and closes the Lua state, in that order. Bundles still
// loading are left to a separate routine.
void EntryPoint::StopGame()
{
    StopAllRoutines();
    StartRoutine(StopGameRoutine());
}

void EntryPoint::RestartGame(std::function<void()> onFinish)
{
    // Set before the start-up runs again, which reads and clears it to leave out the movies.
    SetGameRestartedFlag(true);
    StopAllRoutines();
    m_startupRoutine = StartRoutine(RestartRoutine(std::move(onFinish)));
}

Ostrel::Routine EntryPoint::StopGameRoutine()
{
    // A frame passes first, so a stop requested from inside Lua does not close the state under the
    // running code. When quitting, nothing is waited for.
    if (!m_isQuiting)
        co_yield nullptr;
    // False when the start-up never got to its end; ReleaseGame is then skipped, but the resets
    // and the closing below still happen.
    if (m_bInited)
    {
        LuaOstrelEventHandler::ClearAllInstance();
        if (wLua::L)
        {
            // A failing ReleaseGame is logged and the stop continues, since the state must be
            // closed in any case.
            try
            {
                LuaState& lua = *wLua::L;
                EntryPointLua::PushGlobalToCall(lua.L(), "ReleaseGame");
                lua.Call(0);
            }
            catch (...)
            {
                EntryPointLua::LogFailureWithTraceback();
            }
        }
        ResourceManager::UnloadAllResources();
    }
    // The Lua state still exists: resets can release their references.
    StopGameCleaner::ClearAll();
    if (wLua::L)
    {
        Ostrel::EngineLog::Log("lua_close");
        wLua::L->Close();
        wLua::L->ClearHLFuncs();
        // From here wLua::L is empty, which is what the sameState check of the start-up detects.
        wLua::L.reset();
        ANativeRuntime::exp_clear_luastate();
    }
    LuaDLL::ClearStaticState();
    m_bInited = false;
    const std::shared_ptr<Ostrel::AsyncOperation> unload = EngineAssets::UnloadUnusedAssets();
    if (!m_isQuiting)
        co_yield unload;
    StartRoutine(ReleaseLoadingAssetBundles());
}

Ostrel::Routine EntryPoint::ReleaseLoadingAssetBundles()
{
    // An own copy of the set: it stays unchanged across the yields, and its shared pointers keep
    // the requests alive.
    const ResourceLoader::BundleRequestSet requests = ResourceLoader::LoadingBundleReqSet();
    for (bool complete = requests.empty(); !complete;)
    {
        complete = true;
        for (const std::shared_ptr<Ostrel::AssetBundleCreateRequest>& request : requests)
        {
            // One unfinished request is enough for another pass in the next frame. An empty set
            // skips the loop without a yield.
            if (!request->IsDone())
                complete = false;
            else if (Ostrel::AssetBundle* bundle = request->assetBundle())
                bundle->Unload(true);
        }
        co_yield nullptr;
    }
    ObbHelper::ClearAssetFILEWrapper();
}

Ostrel::Routine EntryPoint::RestartRoutine(std::function<void()> onFinish)
{
    co_yield StopGameRoutine();
    if (ShowPrologue() && IsOrvelFileLoadStatsEnabled())
        AFileWrapper::exp_af_finish_res_loading_stats(GetOrvelPrologueStatFilePath());
    // The stop left no Lua state behind, and the start-up routine expects one.
    CreateLuaState();
    co_yield StartupCoroutine();
    // Called whenever the start-up routine ends, also when it gave up early, so a callback that
    // needs a running game has to check for itself.
    if (onFinish)
        onFinish();
}

void EntryPoint::ClearStaticState()
{
    // The cleaner calls a static function, so the component is looked up here and may already be
    // gone.
    if (EntryPoint* entry = Instance())
        entry->Clear();
}

void EntryPoint::Clear()
{
    EntryPointTimers::Clear();
}
