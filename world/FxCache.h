// FxCache: the template cache of one effect path, a component on a scene
// object under the manager's "assets" named after the path ("unused" while
// idle). It loads the template (an object template;
// its root's FxDuration setting limits the life of its instances) through the resource manager's manual
// loads, keeps the played-out template instances as its own inactive children for reuse, attaches one under
// an instance when it plays and takes it back when it stops. Used by FxCacheMan and FxOne only; main thread
// only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"

#include <string>
#include <vector>

class FxOne;
enum class FXEVENT_ENUM : int;

class FxCache : public Ostrel::Behaviour
{
public:
    FxCache() = default;

    // Starts the template load.
    void InitWithPrefab(const std::string& name);
    // Links an instance; false when the load failed.
    bool Touch(FxOne& fxone);
    void FxEventHandler(FxOne& fxone, FXEVENT_ENUM event);
    void OnFxLifeEndHandler(FxOne& fxone, bool isDestroy);
    bool FixFxOneDuration(FxOne& fxone);
    // Resets the cache for reuse.
    void SetDestroy();
    // Marks it destroyed and releases its manual resource id.
    void ReleaseResource();

    // The effect path it caches.
    const std::string& PrefabName() const { return m_name; }
    int UsedCount() const { return m_usedCount; }
    float LastReleaseTime() const { return lastReleaseTime; }
    float Duration() const { return mDuration; }
    const Ostrel::ObjectTemplate* Asset() const { return m_asset.Get(); }
    int AssetResId() const { return m_assetResId; }
    bool Loading() const { return m_loading; }

protected:
    void OnDestroy() override;

private:
    void OnLoaded(int id, Ostrel::Object* asset);
    void OnPlay(FxOne& fxone);
    void OnStop(FxOne& fxone);
    void RemoveDeferred(const FxOne& fxone);
    Ostrel::Transform* CachedTransform();

    std::string m_name;
    int m_usedCount = 0;
    float lastReleaseTime = 0.0f;
    float mDuration = -1.0f;
    Ostrel::Handle<Ostrel::ObjectTemplate> m_asset;
    int m_assetResId = 0;
    bool m_loading = true;
    bool m_destroy = false;
    Ostrel::Handle<Ostrel::Transform> m_cachedTransform;
    std::vector<Ostrel::Handle<FxOne>> m_deferGetFx;

    static std::vector<Ostrel::Handle<FxOne>>& TempFxs();
};

KT_HOST_TYPE(FxCache);
