// The effect instance: playing, the life end and its callbacks.
#include "world/FxOne.h"

#include "luabridge/LuaBind.h"

#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "world/FxCache.h"
#include "world/FxCacheMan.h"
#include "world/FxLOD.h"

// Runs the life of one effect instance, from play to life end. Play2 stores the settings and
// PlayDo tells the cache, which attaches a template instance; OnBeginPlay then runs the waiting
// callbacks. LifeEnd goes through EndPlay, resets the fields, hands the instance back and raises
// the end handlers last. A session counter ties delayed ends to a play: raising it makes an
// earlier delayed end stale. Callback lists are moved out before they run, so a callback may add
// new entries without disturbing the loop.
void FxOne::Play(float duration)
{
    Play2(duration, FxCacheMan::lodLevel(), 0);
}

// A pooled instance that is already playing ignores the call and keeps its old duration and
// settings; only a negative priority lets it restart.
void FxOne::Play2(float duration, int lodLevel, int flags)
{
    if (m_playing)
    {
        if (priority >= 0)
            return;
        // A stable instance stays handed out and linked: its play ends and
        // it plays again with the new settings.
        ++m_delayLifeEndSession;
        EndPlay();
    }
    // All of the play's state is set before PlayDo, because the cache receives this object there
    // and TurnEnable reads the level and flags.
    m_playing = true;
    ++m_delayLifeEndSession;
    mStartTime = Ostrel::Time::ScaledTime();
    mDuration = duration;
    mLodLevel = lodLevel;
    mPlayFlags = flags;
    PlayDo();
}

// Callbacks still waiting are dropped first, so only the given one remains. It runs at once if the
// begin has already happened; otherwise it waits in the list, which is run here when a template
// instance is already attached.
void FxOne::PlayWithCallback(float duration, int lodLevel, int flags,
                             std::shared_ptr<LuaRegistryRef> onBeginPlay)
{
    Play2(duration, lodLevel, flags);
    ClearAllOnBeginCallbackForLua();
    CallLuaAfterBeginPlay(std::move(onBeginPlay));
    if (mFx)
        CallAllBeginPlayLua();
}

void FxOne::PlayDo()
{
    if (FxCache* cache = m_FxCache.Get())
        cache->FxEventHandler(*this, FXEVENT_ENUM::PLAY);
    // The cache may have ended the life (a duration already over).
    if (!m_playing)
        return;
    GetSceneObject()->SetActive(true);
    TurnEnable(true);
}

void FxOne::Stop()
{
    ++m_delayLifeEndSession;
    LifeEnd();
}

void FxOne::StopPlay()
{
    if (Ostrel::SceneObject* fx = mFx.Get())
    {
        if (FxLOD* lod = fx->GetComponent<FxLOD>())
            lod->Stop();
    }
}

// A delay of zero or less, or a missing manager, ends the life immediately instead of leaving it
// without an end.
void FxOne::DelayLifeEnd(float t)
{
    FxCacheMan* manager = FxCacheMan::Instance();
    if (t > 0.0f && manager)
        manager->StartDelayLifeEnd(*this, t);
    else
        LifeEnd();
}

// The level is the manager's current one, not the level this play was given. With three cost
// entries, level 2 reads the last one, while level 3 or -1 falls back to the average.
float FxOne::GetCost() const
{
    const FxCacheMan* manager = FxCacheMan::Existing();
    const float average = manager ? manager->averageFxCost() : 18.0f;
    const Ostrel::SceneObject* fx = mFx.Get();
    if (!fx)
        return average;
    const FxLOD* lod = fx->GetComponent<FxLOD>();
    const int level = FxCacheMan::lodLevel();
    if (!lod || level < 0 || static_cast<std::size_t>(level) >= lod->costLevels.size())
        return average;
    return lod->costLevels[static_cast<std::size_t>(level)];
}

float FxOne::GetParticleSystemsMaxLifeTime() const
{
    const Ostrel::SceneObject* fx = mFx.Get();
    const FxLOD* lod = fx ? fx->GetComponent<FxLOD>() : nullptr;
    return lod ? lod->GetParticleSystemsMaxLifeTime() : 0.0f;
}

// LifeEnd puts the stored scale back to 0, so a scale of 1 set in the next life counts as a change
// and is applied again.
void FxOne::SetFxScaleProperty(float value)
{
    if (value == m_fxScale)
        return;
    SetFxScale(value);
    m_fxScale = value;
}

void FxOne::SetFxScale(float s)
{
    GetTransform()->SetLocalScale({s, s, s});
    // The level-of-detail component is given the world scale, so it has to be told again after a
    // scale change, with the last on or off state.
    TurnEnable(mLastEnabled);
}

void FxOne::TurnEnable(bool enable)
{
    // Remembered even with no template instance attached, so a later SetFxScale repeats the latest
    // request.
    mLastEnabled = enable;
    Ostrel::SceneObject* fx = mFx.Get();
    if (!fx)
        return;
    FxLOD* lod = fx->GetComponent<FxLOD>();
    if (!lod)
        return;
    // A level of -1 means that the play has none of its own and the manager's level is used.
    const int threshold = mLodLevel >= 0 ? mLodLevel : FxCacheMan::lodLevel();
    lod->TurnEnable(enable, threshold, GetTransform()->LossyScale().x, mPlayFlags);
}

// Both handler lists draw from one counter, so an end handler may get 1 and the next begin handler
// 2. An id given to the wrong Remove therefore matches nothing.
int FxOne::AddEndHandler(KTGFXEventHandler handler)
{
    m_OnLifeEnd.emplace_back(++m_nextHandlerId, std::move(handler));
    return m_nextHandlerId;
}

void FxOne::RemoveEndHandler(int handlerId)
{
    std::erase_if(m_OnLifeEnd, [handlerId](const auto& entry) { return entry.first == handlerId; });
}

int FxOne::AddBeginPlayEventHander(KTGFXBeginPlayEventHandler handler)
{
    m_OnBeginPlay.emplace_back(++m_nextHandlerId, std::move(handler));
    return m_nextHandlerId;
}

void FxOne::RemoveBeginPlayEventHander(int handlerId)
{
    std::erase_if(m_OnBeginPlay, [handlerId](const auto& entry) { return entry.first == handlerId; });
}

void FxOne::OnBeginPlay()
{
    // Set before the handlers run, so that a Lua callback added by one of them is called at once
    // instead of being queued.
    m_hasRealBegin = true;
    if (!m_OnBeginPlay.empty())
    {
        auto handlers = std::move(m_OnBeginPlay);
        m_OnBeginPlay.clear();
        for (auto& [handlerId, handler] : handlers)
            handler(GetSceneObject());
    }
    CallAllBeginPlayLua();
}

// Before the real begin the callback waits for OnBeginPlay; EndPlay releases it uncalled if the
// play ends first.
void FxOne::CallLuaAfterBeginPlay(std::shared_ptr<LuaRegistryRef> ref)
{
    if (m_hasRealBegin)
        CallOneLuaCallback(ref);
    else
        m_luaOnBeginPlayList.push_back(std::move(ref));
}

void FxOne::AddBeforeLifeEndCallback(std::shared_ptr<LuaRegistryRef> ref)
{
    m_luaBeforeLifeEnd.push_back(std::move(ref));
}

void FxOne::OnTouch(FxCache* cache)
{
    m_FxCache = cache;
}

void FxOne::ClearTouch()
{
    m_FxCache = nullptr;
}

// Shared by the life end and the restart of a stable instance, so it leaves the cache link, the id
// and the end handlers alone.
void FxOne::EndPlay()
{
    // These callbacks run while the instance still counts as playing and its object has not yet
    // been switched off here.
    if (!m_luaBeforeLifeEnd.empty())
    {
        auto callbacks = std::move(m_luaBeforeLifeEnd);
        m_luaBeforeLifeEnd.clear();
        for (const auto& ref : callbacks)
            CallOneLuaCallback(ref);
    }
    m_playing = false;
    m_hasRealBegin = false;
    // Must come before the STOP event, since it reaches the parts through the attached template
    // instance, which that event detaches.
    TurnEnable(false);
    GetSceneObject()->SetActive(false);
    if (FxCache* cache = m_FxCache.Get())
        cache->FxEventHandler(*this, FXEVENT_ENUM::STOP);
    m_OnBeginPlay.clear();
    ClearAllOnBeginCallbackForLua();
}

void FxOne::LifeEnd()
{
    EndPlay();
    // The fields are reset only after EndPlay, so the cache still sees the real priority and
    // settings when it handles STOP.
    id = 0;
    mDuration = -1.0f;
    priority = 10;
    mLodLevel = -1;
    mPlayFlags = 0;
    m_fxScale = 0.0f;
    if (FxCache* cache = m_FxCache.Get())
        cache->OnFxLifeEndHandler(*this, false);
    m_FxCache = nullptr;
    // Raised last, so handlers find the instance already reset and unlinked from its cache; its
    // old id can no longer be read here.
    RaiseLifeEnd(false);
}

void FxOne::RaiseLifeEnd(bool isDestroy)
{
    if (m_OnLifeEnd.empty())
        return;
    auto handlers = std::move(m_OnLifeEnd);
    m_OnLifeEnd.clear();
    for (auto& [handlerId, handler] : handlers)
        handler(this, isDestroy);
}

// Destruction does not go through EndPlay, so the before-life-end Lua callbacks are not run. While
// the application quits, the cache, manager and end handlers are left out altogether.
void FxOne::OnDestroy()
{
    if (!m_isQuiting)
    {
        if (m_playing)
            ++m_delayLifeEndSession;
        // The attached template instance goes with this object: its cost
        // leaves the sum as at a detach.
        if (mFx && priority >= 0)
        {
            // The cost is read before mFx is cleared; afterwards GetCost would return the average
            // instead of this template's own cost. Stable instances are left out of the sum.
            if (FxCacheMan* manager = FxCacheMan::Existing())
                manager->onCostDec(GetCost());
        }
        mFx = nullptr;
        if (FxCache* cache = m_FxCache.Get())
            cache->OnFxLifeEndHandler(*this, true);
        else if (FxCacheMan* manager = FxCacheMan::Existing())
            manager->GiveBack(*this);
        m_FxCache = nullptr;
        RaiseLifeEnd(true);
    }
    LuaOstrelEventHandler::OnDestroy();
}

// The function is pushed first and the scene object second, as a Lua call with one argument
// expects. The reference is released afterwards, so each callback is good for one call.
void FxOne::CallOneLuaCallback(const std::shared_ptr<LuaRegistryRef>& ref)
{
    if (!ref || !ref->hasNonNilRef())
        return;
    lua_State* L = wLua::Current();
    if (!L)
        return;
    ref->PushValue(L);
    LuaStatic::AddSceneObject2Lua(L, GetSceneObject());
    LuaState::Call(L, 1, 0);
    ref->Unref(L);
}

void FxOne::CallAllBeginPlayLua()
{
    if (m_luaOnBeginPlayList.empty())
        return;
    auto callbacks = std::move(m_luaOnBeginPlayList);
    m_luaOnBeginPlayList.clear();
    for (const auto& ref : callbacks)
        CallOneLuaCallback(ref);
}

// Releases the registry references without calling them; dropping the pointers alone is not relied
// on for this.
void FxOne::ReleaseAll(std::vector<std::shared_ptr<LuaRegistryRef>>& list)
{
    if (list.empty())
        return;
    lua_State* L = wLua::Current();
    for (const auto& ref : list)
    {
        if (ref && L)
            ref->Unref(L);
    }
    list.clear();
}

KT_BIND_CLASS(
    FxOne, LuaOstrelEventHandler, "FxOne", true, LuaBind::Method<&FxOne::Play>("Play"),
    LuaBind::Method<&FxOne::Play2>("Play2"), LuaBind::Method<&FxOne::PlayWithCallback>("PlayWithCallback"),
    LuaBind::Method<&FxOne::PlayDo>("PlayDo"), LuaBind::Method<&FxOne::Stop>("Stop"),
    LuaBind::Method<&FxOne::StopPlay>("StopPlay"), LuaBind::Method<&FxOne::DelayLifeEnd>("DelayLifeEnd"),
    LuaBind::Method<&FxOne::CancelDelayLifeEnd>("CancelDelayLifeEnd"),
    LuaBind::Method<&FxOne::IsInDelayLifeEnd>("IsInDelayLifeEnd"),
    LuaBind::Method<&FxOne::IsPlaying>("IsPlaying"), LuaBind::Property<&FxOne::Stable, nullptr>("Stable"),
    LuaBind::Method<&FxOne::GetStartTime>("GetStartTime"), LuaBind::Method<&FxOne::GetCost>("GetCost"),
    LuaBind::Method<&FxOne::GetParticleSystemsMaxLifeTime>("GetParticleSystemsMaxLifeTime"),
    LuaBind::Property<&FxOne::FxScale, &FxOne::SetFxScaleProperty>("FxScale"),
    LuaBind::Method<&FxOne::SetFxScale>("SetFxScale"), LuaBind::Method<&FxOne::TurnEnable>("TurnEnable"),
    LuaBind::Method<&FxOne::OnBeginPlay>("OnBeginPlay"),
    LuaBind::Method<&FxOne::AddBeginPlayCallback>("AddBeginPlayCallback"),
    LuaBind::Method<&FxOne::CallLuaAfterBeginPlay>("CallLuaAfterBeginPlay"),
    LuaBind::Method<&FxOne::AddBeforeLifeEndCallback>("AddBeforeLifeEndCallback"),
    LuaBind::Method<&FxOne::ClearAllOnBeginCallbackForLua>("ClearAllOnBeginCallbackForLua"),
    LuaBind::Method<&FxOne::ClearAllBeforeLifeEndCallbackForLua>("ClearAllBeforeLifeEndCallbackForLua"),
    LuaBind::Property<&FxOne::GetId, &FxOne::SetId>("id"),
    LuaBind::Property<&FxOne::GetDuration, &FxOne::SetDuration>("mDuration"),
    LuaBind::Property<&FxOne::GetFx, &FxOne::SetFx>("mFx"),
    LuaBind::Property<&FxOne::GetFxName, &FxOne::SetFxName>("mName"),
    LuaBind::Property<&FxOne::GetOldLayer, &FxOne::SetOldLayer>("mOldLayer"),
    LuaBind::Property<&FxOne::GetPriority, &FxOne::SetPriority>("priority"),
    LuaBind::Property<&FxOne::GetResId, &FxOne::SetResId>("resId"));
