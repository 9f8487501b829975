// The effect manager: requests within the cost budget, the pools of
// instance objects and template caches, the delayed ends and the upkeep.
#include "world/FxCacheMan.h"

#include "luabridge/LuaBind.h"

#include "luabridge/LuaStatic.h"
#include "luabridge/ObjectRef.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "util/StopGameCleaner.h"
#include "world/FxCache.h"
#include "world/FxOne.h"

#include <algorithm>
#include <climits>

namespace
{

// Exists for its initializer, which registers the clean-up during static initialization; nothing
// reads the value.
[[maybe_unused]] const bool s_resetRegistered = StopGameCleaner::Register(&FxCacheMan::ClearStaticState);

// The parameters are taken by value because the coroutine outlives the call that started it. The
// session is compared after the wait, so once a newer delay has changed it, an older routine wakes
// up and does nothing. The handle covers an instance destroyed in the meantime.
Ostrel::Routine DelayLifeEndRoutine(Ostrel::Handle<FxOne> fxone, int session, float t)
{
    co_yield Ostrel::WaitSeconds{t};
    FxOne* live = fxone.Get();
    if (live && live->DelaySession() == session)
        live->LifeEnd();
}

void ResetLocal(Ostrel::Transform& t)
{
    t.SetLocalPosition(Ostrel::Vector3::Zero());
    t.SetLocalRotation(Ostrel::Quaternion::Identity());
    t.SetLocalScale(Ostrel::Vector3::One());
}

Ostrel::Transform* MakeHolder(const char* name, Ostrel::Transform* parent)
{
    Ostrel::SceneObject* holder = Ostrel::SceneObject::Create(name);
    holder->GetTransform()->SetParent(parent, false);
    holder->SetActive(false);
    return holder->GetTransform();
}

// Leaves out handles whose instance is gone, so callers get live pointers in list order.
void AppendLive(const std::vector<Ostrel::Handle<FxOne>>& list, std::vector<FxOne*>& out)
{
    for (const Ostrel::Handle<FxOne>& handle : list)
    {
        if (FxOne* fxone = handle.Get())
            out.push_back(fxone);
    }
}

} // namespace

// The static handle reads as null once the manager is destroyed, so the next call builds a new
// one.
FxCacheMan* FxCacheMan::Instance()
{
    if (FxCacheMan* live = s_instance.Get())
        return live;
    Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("FxCacheMan");
    s_instance = obj->AddComponent<FxCacheMan>();
    return s_instance.Get();
}

// Requests place new caches under m_fxAssets and GiveBack returns instances to m_unusedFxOne, so
// both holders must exist before the first request.
void FxCacheMan::Awake()
{
    m_unusedFxOne = MakeHolder("unused FxOne", GetTransform());
    m_fxAssets = MakeHolder("assets", GetTransform());
}

void FxCacheMan::InitStaticFields()
{
    m_lodLevel = 10;
    mHighLodLevel = 10;
    mMidLodLevel = 5;
    m_EnabledCulling = true;
    m_cacheTime = 30.0f;
    mTempFxCache.clear();
}

void FxCacheMan::ClearStaticState()
{
    if (FxCacheMan* live = s_instance.Get())
    {
        // Destroyed at once and not at a later point, so that no old manager is left when Instance
        // builds the next one.
        Ostrel::Object::DestroyImmediate(live->GetSceneObject());
        InitStaticFields();
    }
    s_instance = nullptr;
}

int FxCacheMan::lodLevel()
{
    // Turning culling off hides the stored level without losing it; it applies again when culling
    // is turned back on.
    return m_EnabledCulling ? m_lodLevel : INT_MAX;
}

void FxCacheMan::set_lodLevel(int value)
{
    // Negative levels are ignored, and an unchanged level skips the recount.
    if (value < 0 || value == m_lodLevel)
        return;
    m_lodLevel = value;
    if (FxCacheMan* live = s_instance.Get())
        live->CalcCurrentCost();
}

FxOne* FxCacheMan::RequestFx(const std::string& name, int priority)
{
    bool isResourceInCache = false;
    return RequestFxEx(name, priority, isResourceInCache);
}

// Makes room in the budget if needed, finds or creates the path's cache, takes a pooled instance
// and links the two. Returns null when the budget refuses the request or the path's load has
// failed. The instance is only handed out here; its template is attached when it plays.
FxOne* FxCacheMan::RequestFxEx(const std::string& name, int priority, bool& isResourceInCache)
{
    isResourceInCache = false;
    // An average cost of 2 with at most 30 effects gives a budget of 60; a total of exactly 60
    // already counts as full.
    const float budget = m_FxCostAverage * static_cast<float>(m_maxFxones);
    // Negative priorities bypass the budget and are kept in m_stableFxs, so they are never stopped
    // to make room.
    if (priority >= 0 && m_EnabledCulling && m_currentFxCost >= budget)
    {
        if (m_fxs.empty())
            return nullptr;
        int lowest = INT_MAX;
        for (const Ostrel::Handle<FxOne>& handle : m_fxs)
        {
            if (const FxOne* fxone = handle.Get())
                lowest = std::min(lowest, fxone->priority);
        }
        // Only a strictly higher priority displaces others: with a lowest of 3, a request of 3 is
        // refused and one of 4 goes on. If every handle is dead, lowest stays at INT_MAX and the
        // request is refused.
        if (lowest >= priority)
            return nullptr;
        // With a budget of 60 and a total of 63 the excess is 3, so effects costing 2 each are
        // stopped until 4 is freed, leaving 59. The comparison is strict because a total equal to
        // the budget still counts as full. Only the lowest priority is stopped, and the request
        // goes on even if that frees less than the excess.
        const float excess = m_currentFxCost - budget;
        float freed = 0.0f;
        // Stopping an entry takes it out of the list: walk a copy.
        m_walk.assign(m_fxs.begin(), m_fxs.end());
        for (const Ostrel::Handle<FxOne>& handle : m_walk)
        {
            FxOne* fxone = handle.Get();
            if (!fxone)
            {
                std::erase(m_fxs, handle);
            }
            else if (fxone->priority == lowest)
            {
                // Taken off the list and its cost counted before Stop, which can hand the instance
                // back to the pool.
                std::erase(m_fxs, handle);
                freed += fxone->GetCost();
                fxone->Stop();
            }
            if (freed > excess)
                break;
        }
        // Empties the list but keeps its storage for the next request.
        m_walk.clear();
    }

    FxCache* cache = nullptr;
    // An entry whose cache has been destroyed counts as missing. The flag means that a cache
    // exists, not that its load has finished.
    if (auto found = m_fxCaches.find(name); found != m_fxCaches.end() && found->second)
    {
        cache = found->second.Get();
        isResourceInCache = true;
    }
    else
    {
        if (!m_fxCachesUnused.empty())
        {
            // The pooled handle may be dead; the null it then gives leads to a new cache below.
            cache = m_fxCachesUnused.back().Get();
            m_fxCachesUnused.pop_back();
        }
        if (cache)
        {
            // The object's name must equal the map key, because ClearCacheExceedingCacheTime finds
            // the entry again by that name.
            cache->GetSceneObject()->SetName(name);
        }
        else
        {
            Ostrel::SceneObject* obj = Ostrel::SceneObject::Create(name);
            obj->GetTransform()->SetParent(m_fxAssets.Get(), false);
            cache = obj->AddComponent<FxCache>();
        }
        // Assigns over an existing key, since a dead entry for the same path may still be in the
        // map.
        m_fxCaches.insert_or_assign(name, Ostrel::Handle<FxCache>(cache));
        cache->InitWithPrefab(name);
        cache->GetSceneObject()->SetActive(false);
    }

    FxOne* fxone = GetFxOneFromCache();
    // Set before the instance can play, because the cache reads it to decide whether the effect
    // counts towards the cost.
    fxone->priority = priority;
    // Fails when the load has ended without a template. The instance has not been listed yet, so
    // destroying it is enough. The cache stays in the map and refuses the path until the upkeep
    // recycles it.
    if (!cache->Touch(*fxone))
    {
        Ostrel::Object::Destroy(fxone->GetSceneObject());
        return nullptr;
    }
    (priority < 0 ? m_stableFxs : m_fxs).emplace_back(fxone);
    return fxone;
}

// Takes an instance object from the pool, or makes one when the pool is empty. Either way it ends
// up under the manager with the same name and layer, so callers cannot tell the two apart.
FxOne* FxCacheMan::GetFxOneFromCache()
{
    Ostrel::Transform* pool = m_unusedFxOne.Get();
    Ostrel::SceneObject* obj = nullptr;
    FxOne* fxone = nullptr;
    if (pool && pool->ChildCount() > 0)
    {
        Ostrel::Transform* child = pool->GetChild(0);
        // Leaving the pool's children is what marks it as in use, so two requests cannot get the
        // same object.
        child->SetParent(GetTransform(), false);
        ResetLocal(*child);
        obj = child->GetSceneObject();
        fxone = obj->GetComponent<FxOne>();
        if (!fxone)
            fxone = obj->AddComponent<FxOne>();
    }
    else
    {
        obj = Ostrel::SceneObject::Create("fx");
        obj->GetTransform()->SetParent(GetTransform(), false);
        fxone = obj->AddComponent<FxOne>();
    }
    // A layer left from an earlier use would be taken by FxCache as an override for the next
    // effect's renderers.
    obj->SetLayer(0);
    obj->SetName("fx");
    return fxone;
}

// Does not touch the lists; a handle left there goes dead and is skipped by the code that walks
// them. RemoveFx also takes the instance off the lists.
void FxCacheMan::DestroyFxOne(FxOne* fxone)
{
    if (fxone)
        Ostrel::Object::Destroy(fxone->GetSceneObject());
}

// Searches both lists and does not rely on the priority, which can be changed after the instance
// was listed.
void FxCacheMan::Unlist(const FxOne& fxone)
{
    const auto same = [&fxone](const Ostrel::Handle<FxOne>& h) { return h.Get() == &fxone; };
    std::erase_if(m_fxs, same);
    std::erase_if(m_stableFxs, same);
}

// Called by the cache when an instance's life ends, and by scripts. The script references to the
// component and to its object are dropped because the object will later serve another effect.
void FxCacheMan::GiveBack(FxOne& fxone)
{
    Unlist(fxone);
    Ostrel::SceneObject* obj = fxone.GetSceneObject();
    LuaStatic::RemoveObjRefByObject(ObjectRef(&fxone));
    LuaStatic::RemoveObjRefByObject(ObjectRef(obj));
    fxone.ClearTouch();
    Ostrel::Transform* pool = m_unusedFxOne.Get();
    // An object on its way out, or a pool being torn down with the manager, must not take part in
    // reuse; the unlisting above has been done by then.
    if (!pool || obj->IsBeingDestroyed() || obj->IsMarkedForDestroy() ||
        pool->GetSceneObject()->IsBeingDestroyed())
        return;
    obj->SetName("fx_del");
    obj->GetTransform()->SetParent(pool, false);
    obj->SetActive(false);
}

void FxCacheMan::RemoveFx(FxOne* fxone)
{
    if (!fxone)
        return;
    Unlist(*fxone);
    Ostrel::Object::Destroy(fxone->GetSceneObject());
}

std::vector<FxOne*> FxCacheMan::GetFxList() const
{
    std::vector<FxOne*> result;
    AppendLive(m_fxs, result);
    return result;
}

std::vector<FxOne*> FxCacheMan::GetStableFxList() const
{
    std::vector<FxOne*> result;
    AppendLive(m_stableFxs, result);
    return result;
}

// Fills the pools ahead of use. Only the number of caches follows count; the instances are added
// up to m_maxUnusedFxs per call, without regard to those already pooled.
void FxCacheMan::CreateUnusedFxCache(int count)
{
    for (int i = 0; i < count; ++i)
    {
        Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("unused");
        obj->GetTransform()->SetParent(m_fxAssets.Get(), false);
        obj->SetActive(false);
        m_fxCachesUnused.emplace_back(obj->AddComponent<FxCache>());
    }
    for (int i = 0; i < m_maxUnusedFxs; ++i)
    {
        Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("fx_del");
        obj->SetActive(false);
        obj->GetTransform()->SetParent(m_unusedFxOne.Get(), false);
        obj->AddComponent<FxOne>();
    }
}

// Recycles caches that no instance uses. With a cache time of 30, one released at 100 stays at 129
// and goes at 130; a time of zero or less takes every unused cache whatever its age.
void FxCacheMan::ClearCacheExceedingCacheTime(float cacheTime)
{
    const float now = Ostrel::Time::ScaledTime();
    mTempFxCache.clear();
    for (auto it = m_fxCaches.begin(); it != m_fxCaches.end();)
    {
        const FxCache* cache = it->second.Get();
        if (!cache)
        {
            it = m_fxCaches.erase(it);
            continue;
        }
        // Only collected here, because recycling erases map entries and would disturb this walk.
        if (cache->UsedCount() <= 0 && (cacheTime <= 0.0f || now - cache->LastReleaseTime() >= cacheTime))
            mTempFxCache.push_back(it->second);
        ++it;
    }
    for (const Ostrel::Handle<FxCache>& handle : mTempFxCache)
    {
        FxCache* cache = handle.Get();
        if (!cache)
            continue;
        Ostrel::SceneObject* obj = cache->GetSceneObject();
        // Has to come before the rename below, as the object's name is the key to its entry.
        if (auto found = m_fxCaches.find(obj->Name()); found != m_fxCaches.end())
            m_fxCaches.erase(found);
        // Frees the resource and the idle instances, so the cache can be given any other path by
        // RequestFxEx.
        cache->SetDestroy();
        obj->SetName("unused");
        m_fxCachesUnused.push_back(handle);
    }
    mTempFxCache.clear();
}

// Replaces the running total that onCostInc and onCostDec keep. Effects in m_stableFxs are left
// out, matching the cache, which reports no cost for negative priorities.
float FxCacheMan::CalcCurrentCost()
{
    float sum = 0.0f;
    for (const Ostrel::Handle<FxOne>& handle : m_fxs)
    {
        if (const FxOne* fxone = handle.Get())
            sum += fxone->GetCost();
    }
    m_currentFxCost = sum;
    return sum;
}

void FxCacheMan::StartDelayLifeEnd(FxOne& fxone, float t)
{
    // Taking a new session first makes any routine still waiting for this instance stale, so the
    // latest delay decides when it ends.
    const int session = fxone.NextDelaySession();
    StartRoutine(DelayLifeEndRoutine(Ostrel::Handle<FxOne>(&fxone), session, t));
}

void FxCacheMan::Update()
{
    // The upkeep runs on every 60th frame.
    if (Ostrel::Time::FrameCount() % 60 != 0)
        return;
    ClearCacheExceedingCacheTime(m_cacheTime);
    Ostrel::Transform* pool = m_unusedFxOne.Get();
    if (!pool)
        return;
    // Zero or negative while the pool is within its limit, so the loop does not run. With 12
    // pooled and a limit of 10, two are destroyed.
    const int excess = pool->ChildCount() - m_maxUnusedFxs;
    // Needs the immediate form: each pass takes child 0 and relies on the previous one having left
    // the pool.
    for (int i = 0; i < excess; ++i)
        Ostrel::Object::DestroyImmediate(pool->GetChild(0)->GetSceneObject());
}

// Releases the load ids of used and idle caches alike. Caches that have already released theirs
// hold id 0 and are skipped, so their own OnDestroy may run before or after this.
void FxCacheMan::OnDestroy()
{
    for (const auto& [name, handle] : m_fxCaches)
    {
        if (FxCache* cache = handle.Get())
            cache->ReleaseResource();
    }
    for (const Ostrel::Handle<FxCache>& handle : m_fxCachesUnused)
    {
        if (FxCache* cache = handle.Get())
            cache->ReleaseResource();
    }
}

namespace
{

// RequestFxEx with its flag as the second result.
FxOne* RequestFxExForLua(FxCacheMan& manager, const std::string& name, int priority,
                         LuaOut<bool>& isResourceInCache)
{
    return manager.RequestFxEx(name, priority, isResourceInCache.value);
}

// Scripts may pass nil, while GiveBack takes a reference and needs a real instance.
void GiveBackForLua(FxCacheMan& manager, FxOne* fxone)
{
    if (fxone)
        manager.GiveBack(*fxone);
}

} // namespace

// Instance and currentFxCost have no setter. Reading Instance from a script creates the manager if
// there is none.
KT_BIND_CLASS(
    FxCacheMan, Ostrel::Behaviour, "FxCacheMan", true,
    LuaBind::Property<&FxCacheMan::Instance, nullptr>("Instance"),
    LuaBind::Extension<&RequestFxExForLua>("RequestFxEx"),
    LuaBind::Method<&FxCacheMan::RequestFx>("RequestFx"),
    LuaBind::Method<&FxCacheMan::AllocFxOne>("AllocFxOne"),
    LuaBind::Method<&FxCacheMan::DestroyFxOne>("DestroyFxOne"),
    LuaBind::Extension<&GiveBackForLua>("GiveBack"), LuaBind::Method<&FxCacheMan::RemoveFx>("RemoveFx"),
    LuaBind::Method<&FxCacheMan::GetFxList>("GetFxList"),
    LuaBind::Method<&FxCacheMan::GetStableFxList>("GetStableFxList"),
    LuaBind::Method<&FxCacheMan::CreateUnusedFxCache>("CreateUnusedFxCache"),
    LuaBind::Method<&FxCacheMan::ClearUnusedCache>("ClearUnusedCache"),
    LuaBind::Method<&FxCacheMan::ClearCacheExceedingCacheTime>("ClearCacheExceedingCacheTime"),
    LuaBind::Method<&FxCacheMan::onCostInc>("onCostInc"),
    LuaBind::Method<&FxCacheMan::onCostDec>("onCostDec"),
    LuaBind::Method<&FxCacheMan::CalcCurrentCost>("CalcCurrentCost"),
    LuaBind::Property<&FxCacheMan::maxFxCount, &FxCacheMan::set_maxFxCount>("maxFxCount"),
    LuaBind::Property<&FxCacheMan::averageFxCost, &FxCacheMan::set_averageFxCost>("averageFxCost"),
    LuaBind::Property<&FxCacheMan::maxUnusedFxCount, &FxCacheMan::set_maxUnusedFxCount>("maxUnusedFxCount"),
    LuaBind::Property<&FxCacheMan::RenderHide, &FxCacheMan::SetRenderHide>("RenderHide"),
    LuaBind::Property<&FxCacheMan::currentFxCost, nullptr>("currentFxCost"),
    LuaBind::Property<&FxCacheMan::lodLevel, &FxCacheMan::set_lodLevel>("lodLevel"),
    LuaBind::Property<&FxCacheMan::HighLodLevel, &FxCacheMan::set_HighLodLevel>("HighLodLevel"),
    LuaBind::Property<&FxCacheMan::MidLodLevel, &FxCacheMan::set_MidLodLevel>("MidLodLevel"),
    LuaBind::Property<&FxCacheMan::CacheTime, &FxCacheMan::set_CacheTime>("CacheTime"),
    LuaBind::Property<&FxCacheMan::EnabledCulling, &FxCacheMan::set_EnabledCulling>("EnabledCulling"),
    LuaBind::StaticMethod<&FxCacheMan::ClearStaticState>("ClearStaticState"));
