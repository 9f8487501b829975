// KTObjectComponent: the component of every world object that the scripts
// create. It binds the scene object to the Lua object that stands for it (a
// registry reference) and, every frame, runs the object's timers, tells Lua
// when the object enters or leaves one of its regions, runs its behaviours,
// keeps the host's world position for the others and publishes a copy of its
// local pose that the Lua worker-thread job may read. Four-legged objects
// tilt to the ground under them; clicks on the object go to Lua.
//
// Calls into the bound Lua object are method calls (the object first) made
// through the logged protected call; with no object bound (-2) nothing is
// called and reading calls answer 0. Main thread only, except
// GetLocalPosThreadSafe and GetLocalForwardThreadSafe.
#pragma once

#include "host/KTTimerList.h"
#include "luabridge/HostType.h"
#include "luabridge/LuaRegistryRef.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector3.h"
#include "ui/AbstractColliderComponent.h"
#include "util/KTObjectMoveStyle.h"
#include "world/KTBehavior.h"
#include "world/LocalPoseCache.h"
#include "world/RegionList.h"

#include <list>
#include <memory>

struct lua_State;
class HUDTextItem;
class KTPateTextComponent;

class KTObjectComponent : public AbstractColliderComponent
{
public:
    KTObjectComponent() = default;
    ~KTObjectComponent() override;

    // Binds the Lua object. A second binding logs "LuaError: set ObjRef only
    // once", releases the old reference and takes the new one.
    void InitObjRef(int ObjRef, bool is_host);
    int GetLuaKTObjectRef() const { return m_LuaKTObject; }

    // While the worker-thread Lua job runs (and on its worker) the cached
    // values, touching no engine object; otherwise read fresh from the
    // transform, refreshing the cache.
    Ostrel::Vector3 GetLocalPosThreadSafe();
    Ostrel::Vector3 GetLocalForwardThreadSafe();
    // Write the transform and the cache; main thread.
    void SetLocalPos(const Ostrel::Vector3& localPos);
    void SetLocalForward(const Ostrel::Vector3& localForward);

    // The animation model; setting it tells every valid behaviour.
    void SetAnimationObj(Ostrel::SceneObject* obj);
    Ostrel::SceneObject* GetAnimationObj() const { return m_animationObj.Get(); }

    KTObjectMoveStyle GetMoveStyle() const { return m_moveStyle; }
    // A different style first calls Lua OnMoveStyleChange(old, new).
    void SetMoveStyle(KTObjectMoveStyle style);
    float GetSwimHeight() const { return m_swimHeight; }
    void SetSwimHeight(float height) { m_swimHeight = height; }

    // Head-top texts: nothing while EnableHudText is false; the first text
    // adds the pate component and places it at the "name" anchor.
    void SetHudTextString(const HUDTextItem& item);
    // The texts stay at their current world position.
    void HoldHudOnCurPos();
    KTPateTextComponent* PateText() const { return m_ptc.Get(); }

    // Lua OnJumpingChange(isJumping).
    void OnJumpingChang(bool isJumping);
    // Lua GetModelRadius(); 0 without an object or when the call fails.
    float GetModelRadius();
    // Lua GetCursorID() truncated (saturating, NaN 0); 0 as above.
    int GetCursorID();
    // Lua OnClickEx(clickType); OnClick passes FingerTouch (0).
    void OnClick() override;
    void OnClickEx(InputType clickType) override;

    // One ground alignment step (four-legged objects only; others only
    // reset the last up to world up), and its reset.
    void AdjustDirectionBySupportPlane();
    void StopAdjustDirectionBySupportPlane();
    // The direction in the parent's space (world space without a parent)
    // becomes the world forward, then one ground alignment step.
    void SetDirection(const Ostrel::Vector3& dir);

    // One behaviour a type: a new one replaces the one of its type (which
    // finishes as Cancel). Null when the cache has none of the type.
    std::shared_ptr<KTBehavior> AddBehavior(BehaviorType behaviorType,
                                            std::shared_ptr<LuaRegistryRef> onBehaviorFinish);
    // The first valid one of the type finishes as Cancel; swept next frame.
    void RemoveBehavior(BehaviorType behaviorType);
    // Every valid one finishes as Clear (while the Lua state exists); the
    // list is emptied.
    void ClearAllBehavior();
    std::shared_ptr<KTBehavior> GetBehavior(BehaviorType behaviorType) const;
    const std::list<std::shared_ptr<KTBehavior>>& Behaviors() const { return m_BehaviorList; }

    // A scaled-time timer on the object's list (made and registered with the
    // own scene object on first use); its id.
    int AddTimer(float ttl, bool bOnce, int cb, int cbparam);
    // Nothing while the component has no list yet.
    void RemoveTimer(int id);
    void ResetTimer(int id);
    KTTimerList* TimerList() const { return m_TimerList.get(); }

    // A region from its edges (x from l to r, y from t to b); the list is
    // made on first use. ClearRegions drops the list.
    void AddRegion(int id, float l, float t, float r, float b);
    void ClearRegions() { m_Regions.reset(); }
    const RegionList* Regions() const { return m_Regions.get(); }

    // The horizontal distance to the host (or to the overriding position)
    // handed to Lua SetDistToHost(distance).
    void CalcDistToHost();

    static void OverrideHostPos(bool isOverride, const Ostrel::Vector3& pos);
    // The game-stop reset of the static settings (MaxUpAdjustSpeed stays).
    static void ClearStaticState();

    bool IsHost = false;
    bool IsFourfeet = false;
    // Kept for the scripts.
    bool LogMove = false;
    float m_feetGap = 0.2f;
    float m_maxUpAdjustHeight = 1.5f;
    float m_smoothHeightSpeed = 4.0f;

    // Degrees per second.
    static inline float m_maxUpAdjustSpeed = 90.0f;
    static inline bool EnableHudText = true;
    static inline Ostrel::Vector3 HostPos;
    static inline bool IsOverrideHostPos = false;
    static inline Ostrel::Vector3 OverridedHostPos;

    // The ground alignment's state, read back by tests.
    const Ostrel::Vector3& LastUpAfterAdjust() const { return m_lastUpAfterAdjust; }
    float LastUpAngle() const { return m_lastUpAngle; }

protected:
    void OnEnable() override;
    void Update() override;
    void OnApplicationQuit() override { m_isQuiting = true; }
    void OnDestroy() override;

private:
    // Looks for the "name" anchor under root (skipping "Bip01") and, when
    // found, sets the pate component's offset and radius from it.
    void RefreshHudAnchor(Ostrel::SceneObject* root);
    // Pushes the bound object's method and the object; false (nothing
    // pushed) without an object, a Lua state or when the look-up fails.
    bool PushLuaMethod(lua_State* L, const char* method);
    // The method call with the nArgs arguments pushed after PushLuaMethod;
    // leaves nResults on success.
    bool CallLuaMethod(lua_State* L, int nArgs, int nResults);
    // A call without results and with one integer or boolean argument (or
    // two integers).
    void CallLua(const char* method, int arg);
    void CallLua(const char* method, int arg1, int arg2);
    void CallLuaBool(const char* method, bool arg);
    // A call with one number result; 0 when it fails.
    double CallLuaNumber(const char* method);

    // The frame steps; each ends the frame's steps when the object went.
    void FrameSteps();
    void TickBehaviors(float dt);
    void RefreshPoseCache();
    void FinishBehavior(KTBehavior& behavior, BehaviorFinishState state, bool replace);

    int m_LuaKTObject = KTTimerList::NoRef;
    std::list<std::shared_ptr<KTBehavior>> m_BehaviorList;
    // Kept until the component's memory goes (see KTObjectTimer).
    std::unique_ptr<KTTimerList> m_TimerList;
    std::unique_ptr<RegionList> m_Regions;
    Ostrel::Vector3 m_lastUpAfterAdjust = Ostrel::Vector3::Up();
    LocalPoseCache m_poseCache;
    Ostrel::Handle<Ostrel::SceneObject> m_animationObj;
    Ostrel::Handle<KTPateTextComponent> m_ptc;
    float m_lastUpAngle = 0.0f;
    float m_lastFrontDiffY = 0.0f;
    float m_lastRearDiffY = 0.0f;
    float m_swimHeight = 1.0f;
    KTObjectMoveStyle m_moveStyle = KTObjectMoveStyle::OnGround;

    static inline bool m_isQuiting = false;
};

KT_HOST_TYPE(KTObjectComponent);
