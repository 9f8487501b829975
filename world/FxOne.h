// FxOne: one effect instance, the pooled component on its own scene object
// that scripts hold: they place it, play it with a duration, level of detail
// and play flags, scale it and stop it. While it plays, its cache attaches an
// instance of the effect's template under it (FxCache); at its life end the
// Lua and host callbacks run, the template instance goes back to the cache
// and the instance object back to the manager's pool (FxCacheMan). Main
// thread only.
#pragma once

#include "luabridge/HostType.h"
#include "luabridge/LuaOstrelEventHandler.h"
#include "luabridge/LuaRegistryRef.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class FxCache;

// The play flags handed on to the level-of-detail component.
enum class FxPlayFlags : int
{
    None = 0,
    EnemyEffect = 1,
};

// What an instance tells its cache.
enum class FXEVENT_ENUM : int
{
    PLAY = 0,
    STOP = 1,
};

class FxOne : public LuaOstrelEventHandler
{
public:
    // (sender, isDestroy): once, at the life end; isDestroy when the end is
    // the destruction of the instance's object.
    using KTGFXEventHandler = std::function<void(FxOne* sender, bool isDestroy)>;
    // (the instance's scene object): once, when the template instance is
    // attached and playing.
    using KTGFXBeginPlayEventHandler = std::function<void(Ostrel::SceneObject* go)>;

    FxOne() = default;

    void Play(float duration);
    void Play2(float duration, int lodLevel, int flags);
    void PlayWithCallback(float duration, int lodLevel, int flags,
                          std::shared_ptr<LuaRegistryRef> onBeginPlay);
    // Tells the cache to attach a template instance and turns the parts on.
    void PlayDo();
    // Ends the life now, cancelling a pending delayed end.
    void Stop();
    // Stops emitting without ending the life.
    void StopPlay();
    void DelayLifeEnd(float t);
    void CancelDelayLifeEnd() { ++m_delayLifeEndSession; }
    bool IsInDelayLifeEnd() const { return false; }
    bool IsPlaying() const { return m_playing; }
    bool Stable() const { return priority < 0; }
    float GetStartTime() const { return mStartTime; }
    float GetCost() const;
    float GetParticleSystemsMaxLifeTime() const;

    float FxScale() const { return m_fxScale; }
    void SetFxScaleProperty(float value);
    void SetFxScale(float s);
    void TurnEnable(bool enable);

    // Host delegates; each Add returns the id its Remove takes.
    int AddEndHandler(KTGFXEventHandler handler);
    void RemoveEndHandler(int id);
    int AddBeginPlayEventHander(KTGFXBeginPlayEventHandler handler);
    void RemoveBeginPlayEventHander(int id);

    void OnBeginPlay();
    void AddBeginPlayCallback(std::shared_ptr<LuaRegistryRef> ref) { CallLuaAfterBeginPlay(std::move(ref)); }
    void CallLuaAfterBeginPlay(std::shared_ptr<LuaRegistryRef> ref);
    void AddBeforeLifeEndCallback(std::shared_ptr<LuaRegistryRef> ref);
    void ClearAllOnBeginCallbackForLua() { ReleaseAll(m_luaOnBeginPlayList); }
    void ClearAllBeforeLifeEndCallbackForLua() { ReleaseAll(m_luaBeforeLifeEnd); }

    void OnTouch(FxCache* cache);
    void ClearTouch();
    FxCache* Cache() const { return m_FxCache.Get(); }
    bool HasRealBegin() const { return m_hasRealBegin; }
    int DelaySession() const { return m_delayLifeEndSession; }
    int NextDelaySession() { return ++m_delayLifeEndSession; }
    bool LastEnabled() const { return mLastEnabled; }
    // The life end of Stop and of a delayed end.
    void LifeEnd();

    // The fields scripts reach as properties.
    std::string mName;
    int id = 0;
    int resId = 0;
    float mDuration = -1.0f;
    Ostrel::Handle<Ostrel::SceneObject> mFx;
    int mOldLayer = 0;
    int priority = 10;

    const std::string& GetFxName() const { return mName; }
    void SetFxName(const std::string& name) { mName = name; }
    int GetId() const { return id; }
    void SetId(int value) { id = value; }
    int GetResId() const { return resId; }
    void SetResId(int value) { resId = value; }
    float GetDuration() const { return mDuration; }
    void SetDuration(float value) { mDuration = value; }
    Ostrel::SceneObject* GetFx() const { return mFx.Get(); }
    void SetFx(Ostrel::SceneObject* fx) { mFx = fx; }
    int GetOldLayer() const { return mOldLayer; }
    void SetOldLayer(int value) { mOldLayer = value; }
    int GetPriority() const { return priority; }
    void SetPriority(int value) { priority = value; }
    int LodLevel() const { return mLodLevel; }
    int PlayFlags() const { return mPlayFlags; }

protected:
    void OnDestroy() override;
    void OnApplicationQuit() override { m_isQuiting = true; }

private:
    void CallOneLuaCallback(const std::shared_ptr<LuaRegistryRef>& ref);
    void CallAllBeginPlayLua();
    static void ReleaseAll(std::vector<std::shared_ptr<LuaRegistryRef>>& list);
    void RaiseLifeEnd(bool isDestroy);
    // The life end's first steps: the before-life-end callbacks, the
    // detach, the begin-play callbacks dropped.
    void EndPlay();

    Ostrel::Handle<FxCache> m_FxCache;
    bool m_playing = false;
    float mStartTime = 0.0f;
    int mLodLevel = -1;
    int mPlayFlags = 0;
    bool mLastEnabled = false;
    float m_fxScale = 0.0f;
    bool m_isQuiting = false;
    bool m_hasRealBegin = false;
    int m_delayLifeEndSession = 0;
    int m_nextHandlerId = 0;
    std::vector<std::pair<int, KTGFXEventHandler>> m_OnLifeEnd;
    std::vector<std::pair<int, KTGFXBeginPlayEventHandler>> m_OnBeginPlay;
    std::vector<std::shared_ptr<LuaRegistryRef>> m_luaOnBeginPlayList;
    std::vector<std::shared_ptr<LuaRegistryRef>> m_luaBeforeLifeEnd;
};

KT_HOST_TYPE(FxOne);
