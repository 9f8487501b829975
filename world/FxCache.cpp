// The template cache of one effect path: the load, attaching and detaching
// template instances, and the reset for reuse.
#include "world/FxCache.h"

#include "luabridge/LuaStatic.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Time.h"
#include "platform/engine/TrailRenderer.h"
#include "platform/engine/Transform.h"
#include "resources/ResourceManager.h"
#include "util/KTOstrelHelper.h"
#include "world/FxCacheMan.h"
#include "world/FxLOD.h"
#include "world/FxOne.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace
{

// A's duration combined with b's: the other when one is negative
// (unlimited), else the smaller.
float CombineDuration(float a, float b)
{
    // When both are negative this returns b, still negative, so unlimited stays unlimited.
    // Otherwise -1 with 3 gives 3, and 5 with 3 gives 3.
    if (a < 0.0f)
        return b;
    if (b < 0.0f)
        return a;
    return std::min(a, b);
}

// The duration setting of an FxDuration on the template's root, if it has
// one.
std::optional<float> TemplateDuration(const Ostrel::ObjectTemplate& fxTemplate)
{
    // Calling front() on an empty node list would be undefined.
    if (fxTemplate.Nodes().empty())
        return std::nullopt;
    for (const Ostrel::TemplateComponent& component : fxTemplate.Nodes().front().components)
    {
        if (component.type != "FxDuration")
            continue;
        // An FxDuration that does not give the key, or gives an unreadable value, counts as 1
        // second, which differs from having no FxDuration at all.
        float duration = 1.0f;
        for (const auto& [key, value] : component.properties)
        {
            if (key == "duration")
            {
                try
                {
                    duration = Ostrel::TemplateComponents::ToFloat(key, value);
                }
                catch (const std::invalid_argument&)
                {
                    // The instance's own FxDuration refuses it when made.
                }
            }
        }
        // The first FxDuration on the root decides; later ones are not looked at.
        return duration;
    }
    return std::nullopt;
}

void ResetLocal(Ostrel::Transform& t)
{
    t.SetLocalPosition(Ostrel::Vector3::Zero());
    t.SetLocalRotation(Ostrel::Quaternion::Identity());
    t.SetLocalScale(Ostrel::Vector3::One());
}

} // namespace

// One scratch list shared by all caches and made on first use. OnLoaded fills it and empties it
// again, so nothing may rely on its contents between loads.
std::vector<Ostrel::Handle<FxOne>>& FxCache::TempFxs()
{
    static std::vector<Ostrel::Handle<FxOne>> s_tempFxs;
    return s_tempFxs;
}

// Looked up again whenever the handle is empty, so callers need no set-up step.
Ostrel::Transform* FxCache::CachedTransform()
{
    if (!m_cachedTransform)
        m_cachedTransform = GetTransform();
    return m_cachedTransform.Get();
}

// Also restarts a cache that SetDestroy has emptied, which is why both flags are set anew. The
// callback holds a handle instead of this, so a load that finishes after the cache is gone does
// nothing.
void FxCache::InitWithPrefab(const std::string& name)
{
    m_name = name;
    m_loading = true;
    m_destroy = false;
    Ostrel::Handle<FxCache> self(this);
    m_assetResId =
        ResourceManager::AsyncLoadResourceManuallyAndCleanUp(name, ResLoadOptions::Default(),
                                                             [self](int resId, Ostrel::Object* asset)
                                                             {
                                                                 if (FxCache* cache = self.Get())
                                                                     cache->OnLoaded(resId, asset);
                                                             });
}

void FxCache::OnLoaded(int resId, Ostrel::Object* asset)
{
    // Id 0 changes nothing: the cache stays loading and its waiting instances stay queued.
    if (resId == 0)
        return;
    // Cleared before the loops below, so that a play event raised there attaches an instance in
    // OnPlay instead of joining the queue again.
    m_loading = false;
    std::vector<Ostrel::Handle<FxOne>>& temp = TempFxs();
    // The loops walk a copy because an instance that ends takes itself out of m_deferGetFx through
    // OnFxLifeEndHandler, which would upset iteration over the queue itself.
    temp = m_deferGetFx;
    if (asset && resId != -1 && !m_destroy)
    {
        // An asset of another type gives null here; Touch then refuses later requests, just as
        // after a failed load.
        m_asset = dynamic_cast<Ostrel::ObjectTemplate*>(asset);
        if (const Ostrel::ObjectTemplate* fxTemplate = m_asset.Get())
        {
            if (const std::optional<float> duration = TemplateDuration(*fxTemplate))
                mDuration = *duration;
        }
        const FxCacheMan* manager = FxCacheMan::Existing();
        for (const Ostrel::Handle<FxOne>& handle : temp)
        {
            FxOne* fxone = handle.Get();
            if (!fxone)
                continue;
            // Settled before playing, so an instance whose limited time ran out during the load is
            // stopped without being attached.
            if (FixFxOneDuration(*fxone))
            {
                fxone->PlayDo();
                // The play may have attached nothing, for instance when the asset was no object
                // template, hence the test of mFx.
                if (manager && manager->RenderHide() && fxone->mFx)
                    LuaStatic::RenderHide(*fxone->GetSceneObject(), true);
            }
            else
            {
                fxone->Stop();
            }
        }
    }
    else
    {
        for (const Ostrel::Handle<FxOne>& handle : temp)
        {
            if (FxOne* fxone = handle.Get())
                fxone->Stop();
        }
    }
    m_deferGetFx.clear();
    TempFxs().clear();
}

// Accepts instances while the load is still running, as its outcome is not yet known; they wait in
// the queue once they play. Each success raises the use count, which OnFxLifeEndHandler lowers
// again, and the manager recycles a cache only when that count is back to zero.
bool FxCache::Touch(FxOne& fxone)
{
    if (!m_loading && !m_asset)
        return false;
    fxone.OnTouch(this);
    fxone.mName = m_name;
    fxone.resId = m_assetResId;
    ++m_usedCount;
    return true;
}

void FxCache::FxEventHandler(FxOne& fxone, FXEVENT_ENUM event)
{
    if (event == FXEVENT_ENUM::PLAY)
        OnPlay(fxone);
    else
        OnStop(fxone);
}

void FxCache::OnFxLifeEndHandler(FxOne& fxone, bool /*isDestroy*/)
{
    --m_usedCount;
    // Starts the idle period that the manager compares with its cache time.
    lastReleaseTime = Ostrel::Time::ScaledTime();
    // An instance that ends during the load must leave the queue, or OnLoaded would handle it
    // after it had gone back to the pool.
    RemoveDeferred(fxone);
    if (FxCacheMan* manager = FxCacheMan::Existing())
        manager->GiveBack(fxone);
}

void FxCache::RemoveDeferred(const FxOne& fxone)
{
    std::erase_if(m_deferGetFx, [&fxone](const Ostrel::Handle<FxOne>& h) { return h.Get() == &fxone; });
}

// Applies the template's limit to the instance and tells the caller whether it may go on; on false
// the callers stop it. For an unlimited instance started at 10 with a template limit of 3, a call
// at 11.5 schedules the end 1.5 seconds ahead, and a call at 13 or later returns false. Calling it
// twice is harmless, since combining the same limit again changes nothing.
bool FxCache::FixFxOneDuration(FxOne& fxone)
{
    fxone.mDuration = CombineDuration(fxone.mDuration, mDuration);
    if (fxone.mDuration < 0.0f)
        return true;
    if (!fxone.IsPlaying())
        return false;
    const float now = Ostrel::Time::ScaledTime();
    const float end = fxone.GetStartTime() + fxone.mDuration;
    if (now < end)
    {
        fxone.DelayLifeEnd(end - now);
        return true;
    }
    return false;
}

void FxCache::OnPlay(FxOne& fxone)
{
    if (m_loading)
    {
        // OnLoaded plays or stops the queued instances when the load ends.
        m_deferGetFx.emplace_back(&fxone);
        return;
    }
    Ostrel::Transform* own = CachedTransform();
    Ostrel::Transform* holder = fxone.GetTransform();
    Ostrel::SceneObject* attached = nullptr;
    if (own->ChildCount() > 0)
    {
        Ostrel::Transform* child = own->GetChild(0);
        // OnStop put this instance away inactive and with whatever local transform it had, so both
        // are restored. Moving it under the holder also takes it out of the idle children, so the
        // next play cannot pick it again.
        ResetLocal(*child);
        child->GetSceneObject()->SetActive(true);
        child->SetParent(holder, false);
        attached = child->GetSceneObject();
    }
    else
    {
        const Ostrel::ObjectTemplate* fxTemplate = m_asset.Get();
        if (!fxTemplate)
            return;
        attached = Ostrel::Instantiate(fxTemplate, holder, false);
        if (!attached)
            return;
    }
    // Marks the instance as attached. OnStop lowers the cost only when mFx is set, which keeps
    // each rise matched by at most one fall.
    fxone.mFx = attached;
    FxCacheMan* manager = FxCacheMan::Existing();
    if (fxone.priority >= 0 && manager)
        manager->onCostInc(fxone.GetCost());
    // Must be read before the layer change below, because OnStop restores from it.
    fxone.mOldLayer = attached->Layer();
    if (const FxLOD* lod = attached->GetComponent<FxLOD>())
    {
        // Drops the trail points left over from an earlier use of the instance.
        for (const Ostrel::Handle<Ostrel::TrailRenderer>& trail : lod->trailRenderers)
        {
            if (Ostrel::TrailRenderer* t = trail.Get())
                t->Clear();
        }
    }
    // Layer 0 on the holder means no override, so the template's renderers keep their own layers.
    const int layer = fxone.GetSceneObject()->Layer();
    if (layer != 0)
        KTOstrelHelper::SetComponentsLayer<Ostrel::Renderer>(*attached, layer, 0);
    if (manager && manager->RenderHide())
        LuaStatic::RenderHide(*attached, true);
    // Done last, so that when the time is already up the stop finds an attached instance to put
    // back and a cost to take off.
    if (FixFxOneDuration(fxone))
        fxone.OnBeginPlay();
    else
        fxone.Stop();
}

void FxCache::OnStop(FxOne& fxone)
{
    if (m_loading)
    {
        RemoveDeferred(fxone);
        return;
    }
    Ostrel::SceneObject* attached = fxone.mFx.Get();
    // Covers an instance that never attached and one already stopped, so a repeated stop changes
    // neither the cost nor the idle children.
    if (!attached)
        return;
    if (fxone.priority >= 0)
    {
        if (FxCacheMan* manager = FxCacheMan::Existing())
            manager->onCostDec(fxone.GetCost());
    }
    if (fxone.GetSceneObject()->Layer() != 0)
        KTOstrelHelper::SetComponentsLayer<Ostrel::Renderer>(*attached, fxone.mOldLayer, 0);
    // Put away inactive under this cache, where the next OnPlay finds it as child 0.
    attached->SetActive(false);
    attached->GetTransform()->SetParent(CachedTransform(), false);
    fxone.mFx = nullptr;
}

void FxCache::SetDestroy()
{
    m_asset = nullptr;
    if (!m_deferGetFx.empty())
    {
        // Moved to a local list first, because stopping an instance can call back into
        // RemoveDeferred.
        std::vector<Ostrel::Handle<FxOne>> deferred = std::move(m_deferGetFx);
        m_deferGetFx.clear();
        for (const Ostrel::Handle<FxOne>& handle : deferred)
        {
            if (FxOne* fxone = handle.Get())
                fxone->Stop();
        }
    }
    m_destroy = true;
    m_name.clear();
    lastReleaseTime = 0.0f;
    mDuration = -1.0f;
    ReleaseResource();
    Ostrel::Transform* own = CachedTransform();
    // Runs backwards because detaching a child shortens the list. Detaching before the destruction
    // matters too: a reused cache would otherwise count the old effect's instances as idle ones
    // and hand them out for the new effect.
    for (int i = own->ChildCount() - 1; i >= 0; --i)
    {
        Ostrel::Transform* child = own->GetChild(i);
        child->SetParent(nullptr, true);
        Ostrel::Object::Destroy(child->GetSceneObject());
    }
}

void FxCache::ReleaseResource()
{
    // A load that finishes after this stops its waiting instances instead of using the asset.
    m_destroy = true;
    if (m_assetResId != 0)
    {
        ResourceManager::AsyncReleaseResourceManually(m_assetResId);
        // Zeroing the id keeps a second call, such as OnDestroy after SetDestroy, from releasing
        // it twice.
        m_assetResId = 0;
    }
}

void FxCache::OnDestroy()
{
    ReleaseResource();
}

// Reached by scripts only through the instances' links.
KT_HOST_TYPE_INFO(FxCache, Ostrel::Behaviour, "FxCache", false);
