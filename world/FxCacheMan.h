// FxCacheMan: the effect manager, a singleton component on the scene object
// "FxCacheMan". Scripts ask it for an effect by path and priority and get an
// effect instance (FxOne) from its pool of instance objects under the
// inactive child "unused FxOne"; it keeps one template cache (FxCache) per
// path under the inactive child "assets", reusing idle caches for other
// paths, limits the summed cost of the culled effects (priority 0 or more)
// that play at once to averageFxCost x maxFxCount by stopping the oldest of
// the lowest priority, and carries the global level of detail. Every 60th
// frame it expires caches without users and trims the pool. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

#include <map>
#include <string>
#include <vector>

class FxCache;
class FxOne;

class FxCacheMan : public Ostrel::Behaviour
{
public:
    FxCacheMan() = default;

    // The singleton, made on first use (again after its object was
    // destroyed).
    static FxCacheMan* Instance();

    FxOne* RequestFxEx(const std::string& name, int priority, bool& isResourceInCache);
    FxOne* RequestFx(const std::string& name, int priority);
    FxOne* AllocFxOne() { return GetFxOneFromCache(); }
    void DestroyFxOne(FxOne* fxone);
    void GiveBack(FxOne& fxone);
    void RemoveFx(FxOne* fxone);
    std::vector<FxOne*> GetFxList() const;
    std::vector<FxOne*> GetStableFxList() const;
    void CreateUnusedFxCache(int count);
    void ClearUnusedCache() { ClearCacheExceedingCacheTime(0.0f); }
    void ClearCacheExceedingCacheTime(float cacheTime);
    void onCostInc(float cost) { m_currentFxCost += cost; }
    void onCostDec(float cost) { m_currentFxCost -= cost; }
    float CalcCurrentCost();
    // Ends fxone's life after t seconds of game time unless its session
    // changes meanwhile.
    void StartDelayLifeEnd(FxOne& fxone, float t);

    int maxFxCount() const { return m_maxFxones; }
    void set_maxFxCount(int value) { m_maxFxones = value; }
    float averageFxCost() const { return m_FxCostAverage; }
    void set_averageFxCost(float value) { m_FxCostAverage = value; }
    int maxUnusedFxCount() const { return m_maxUnusedFxs; }
    void set_maxUnusedFxCount(int value) { m_maxUnusedFxs = value; }
    bool RenderHide() const { return mRenderHide; }
    void SetRenderHide(bool value) { mRenderHide = value; }
    float currentFxCost() const { return m_currentFxCost; }
    Ostrel::Transform* UnusedFxOneRoot() const { return m_unusedFxOne.Get(); }
    Ostrel::Transform* AssetsRoot() const { return m_fxAssets.Get(); }

    static int lodLevel();
    static void set_lodLevel(int value);
    static int HighLodLevel() { return mHighLodLevel; }
    static void set_HighLodLevel(int value) { mHighLodLevel = value; }
    static int MidLodLevel() { return mMidLodLevel; }
    static void set_MidLodLevel(int value) { mMidLodLevel = value; }
    static float CacheTime() { return m_cacheTime; }
    static void set_CacheTime(float value) { m_cacheTime = value; }
    static bool EnabledCulling() { return m_EnabledCulling; }
    static void set_EnabledCulling(bool value) { m_EnabledCulling = value; }
    // The game-stop reset: destroys the live manager and restores the
    // defaults.
    static void ClearStaticState();
    // The live manager without making one.
    static FxCacheMan* Existing() { return s_instance.Get(); }

protected:
    void Awake() override;
    void Update() override;
    // The caches' manual loads are released with the manager (its caches
    // never wake: their holder is inactive).
    void OnDestroy() override;

private:
    FxOne* GetFxOneFromCache();
    void Unlist(const FxOne& fxone);
    static void InitStaticFields();

    std::map<std::string, Ostrel::Handle<FxCache>, std::less<>> m_fxCaches;
    std::vector<Ostrel::Handle<FxCache>> m_fxCachesUnused;
    std::vector<Ostrel::Handle<FxOne>> m_fxs;
    std::vector<Ostrel::Handle<FxOne>> m_stableFxs;
    int m_maxFxones = 30;
    float m_FxCostAverage = 18.0f;
    float m_currentFxCost = 0.0f;
    int m_maxUnusedFxs = 40;
    Ostrel::Handle<Ostrel::Transform> m_unusedFxOne;
    Ostrel::Handle<Ostrel::Transform> m_fxAssets;
    bool mRenderHide = false;
    // Scratch copy of the culled list for the budget walk.
    std::vector<Ostrel::Handle<FxOne>> m_walk;

    static inline Ostrel::Handle<FxCacheMan> s_instance;
    static inline int m_lodLevel = 10;
    static inline int mHighLodLevel = 10;
    static inline int mMidLodLevel = 5;
    static inline bool m_EnabledCulling = true;
    static inline float m_cacheTime = 30.0f;
    static inline std::vector<Ostrel::Handle<FxCache>> mTempFxCache;
};

KT_HOST_TYPE(FxCacheMan);
