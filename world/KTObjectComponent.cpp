// The world-object component: binding, frame steps, Lua calls, regions,
// behaviours, ground alignment and its Lua description.
#include "world/KTObjectComponent.h"

#include "host/LuaRegistryRelease.h"
#include "luabridge/LuaBind.h"
#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaException.h"
#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaState.h"
#include "luabridge/ThreadJobForLua.h"
#include "platform/base/SaturatingCast.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Physics.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "util/KTOstrelHelper.h"
#include "util/KTUtility.h"
#include "util/KTUtilityForLua.h"
#include "util/StopGameCleaner.h"
#include "world/HUDTextItem.h"
#include "world/KTPateTextComponent.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <vector>

using Ostrel::Vector3;

namespace
{
// Run for its side effect at static initialisation: the game-stop cleaner gets ClearStaticState,
// which puts the shared host position and flags back.
const bool s_registeredReset = StopGameCleaner::Register(&KTObjectComponent::ClearStaticState);

// Room for a method, the object and two arguments.
constexpr int kCallStack = 6;

// The worker-thread job may be reading Lua: the pose comes from the cache.
bool CachedPoseOnly()
{
    // True on a worker thread, and also on the main thread while a job is being processed. In both
    // cases the getters below leave the transform alone.
    return ThreadJobForLua::Processing() || ThreadJobForLua::IsWorkerThread();
}
} // namespace

KTObjectComponent::~KTObjectComponent() = default;

// The component takes over the registry reference and releases it in OnDestroy, so the caller must
// not free it. A second call is logged as an error but still takes effect: the old reference is
// released and the new one replaces it.
void KTObjectComponent::InitObjRef(int ObjRef, bool is_host)
{
    if (m_LuaKTObject != KTTimerList::NoRef)
    {
        ReleaseLuaRegistryRef(m_LuaKTObject);
        Ostrel::EngineLog::LogError("LuaError: set ObjRef only once");
    }
    m_LuaKTObject = ObjRef;
    IsHost = is_host;
}

// ---- Calls into the bound Lua object ----

bool KTObjectComponent::PushLuaMethod(lua_State* L, const char* method)
{
    // On success the stack holds the method and then the object, ready for the caller to push
    // arguments and use CallLuaMethod. On false the caller must push nothing and make no call;
    // that is the normal outcome for a component not yet bound.
    if (m_LuaKTObject == KTTimerList::NoRef || L == nullptr || !LuaDLL::lua_checkstack(L, kCallStack))
        return false;
    LuaDLL::lua_rawgeti(L, LUA_REGISTRYINDEX, m_LuaKTObject);
    try
    {
        // The field look-up may run a metamethod: protected.
        LuaProtectedCall(L, 1, 2,
                         [method](lua_State* state)
                         {
                             // Inside the protected call the object sits at index 1. The method is
                             // pushed first and the object copied above it, so the two results
                             // come out in calling order.
                             LuaDLL::lua_getfield(state, 1, method);
                             LuaDLL::lua_pushvalue(state, 1);
                             return 2;
                         });
    }
    catch (const LuaException& e)
    {
        Ostrel::EngineLog::LogError(std::string("LuaError: ") + e.what());
        return false;
    }
    return true;
}

bool KTObjectComponent::CallLuaMethod(lua_State* L, int nArgs, int nResults)
{
    // The extra argument is the object that PushLuaMethod left under the others, so Lua sees an
    // ordinary obj:method(...) call.
    return LuaState::Call(L, nArgs + 1, nResults);
}

void KTObjectComponent::CallLua(const char* method, int arg)
{
    lua_State* L = wLua::Current();
    if (!PushLuaMethod(L, method))
        return;
    LuaDLL::lua_pushinteger(L, arg);
    CallLuaMethod(L, 1, 0);
}

void KTObjectComponent::CallLua(const char* method, int arg1, int arg2)
{
    lua_State* L = wLua::Current();
    if (!PushLuaMethod(L, method))
        return;
    LuaDLL::lua_pushinteger(L, arg1);
    LuaDLL::lua_pushinteger(L, arg2);
    CallLuaMethod(L, 2, 0);
}

void KTObjectComponent::CallLuaBool(const char* method, bool arg)
{
    lua_State* L = wLua::Current();
    if (!PushLuaMethod(L, method))
        return;
    LuaDLL::lua_pushboolean(L, arg);
    CallLuaMethod(L, 1, 0);
}

double KTObjectComponent::CallLuaNumber(const char* method)
{
    lua_State* L = wLua::Current();
    // An unbound component or a failed call reads as 0, so GetModelRadius and GetCursorID cannot
    // tell either from a real zero.
    if (!PushLuaMethod(L, method) || !CallLuaMethod(L, 0, 1))
        return 0.0;
    // lua_tonumber also gives 0 for a value that is not convertible to a number. The result is
    // read before the pop, which leaves the stack balanced.
    const double value = LuaDLL::lua_tonumber(L, -1);
    LuaDLL::lua_pop(L, 1);
    return value;
}

void KTObjectComponent::OnJumpingChang(bool isJumping)
{
    CallLuaBool("OnJumpingChange", isJumping);
}

float KTObjectComponent::GetModelRadius()
{
    return static_cast<float>(CallLuaNumber("GetModelRadius"));
}

int KTObjectComponent::GetCursorID()
{
    // Lua numbers are doubles, and a plain C++ cast of one outside int's range would be undefined,
    // hence the saturating conversion.
    return TruncateSaturating<int>(CallLuaNumber("GetCursorID"));
}

void KTObjectComponent::OnClick()
{
    OnClickEx(InputType::FingerTouch);
}

void KTObjectComponent::OnClickEx(InputType clickType)
{
    CallLua("OnClickEx", static_cast<int>(clickType));
}

void KTObjectComponent::SetMoveStyle(KTObjectMoveStyle style)
{
    // Lua is told before the field changes, so a handler that reads moveStyle still sees the old
    // style. A style the handler sets itself is overwritten by the assignment that follows.
    if (style != m_moveStyle)
        CallLua("OnMoveStyleChange", static_cast<int>(m_moveStyle), static_cast<int>(style));
    m_moveStyle = style;
}

void KTObjectComponent::CalcDistToHost()
{
    // HostPos is written by the host's own component in FrameSteps; the override, while switched
    // on, takes its place without changing it.
    const Vector3 host = IsOverrideHostPos ? OverridedHostPos : HostPos;
    const Vector3 pos = GetTransform()->Position();
    const float dx = pos.x - host.x;
    const float dz = pos.z - host.z;
    lua_State* L = wLua::Current();
    if (!PushLuaMethod(L, "SetDistToHost"))
        return;
    // Height is ignored: offsets of 3 in x and 4 in z give 5, however far apart the two are
    // vertically.
    LuaDLL::lua_pushnumber(L, static_cast<double>(std::sqrt(dx * dx + dz * dz)));
    CallLuaMethod(L, 1, 0);
}

// ---- Pose ----

void KTObjectComponent::RefreshPoseCache()
{
    const Ostrel::Transform* t = GetTransform();
    m_poseCache.Store(t->LocalPosition(), t->LocalRotation());
}

Vector3 KTObjectComponent::GetLocalPosThreadSafe()
{
    // Outside a job the cache is renewed first, so the caller gets the current pose. During a job
    // the answer is the pose last stored by a setter, a getter or the end of FrameSteps.
    if (!CachedPoseOnly())
        RefreshPoseCache();
    return m_poseCache.Load().position;
}

Vector3 KTObjectComponent::GetLocalForwardThreadSafe()
{
    if (!CachedPoseOnly())
        RefreshPoseCache();
    // The stored rotation is the local one, so the result is a direction in the parent's space,
    // not in the world.
    return m_poseCache.Load().rotation * Vector3::Forward();
}

void KTObjectComponent::SetLocalPos(const Vector3& localPos)
{
    GetTransform()->SetLocalPosition(localPos);
    // Stored at once; otherwise a job started before the next frame step would read the position
    // from before the move.
    RefreshPoseCache();
}

void KTObjectComponent::SetLocalForward(const Vector3& localForward)
{
    GetTransform()->SetLocalRotation(Ostrel::Quaternion::LookRotation(localForward, Vector3::Up()));
    RefreshPoseCache();
}

void KTObjectComponent::SetAnimationObj(Ostrel::SceneObject* obj)
{
    m_animationObj = Ostrel::Handle<Ostrel::SceneObject>(obj);
    // A copy: a behaviour may change the list.
    const std::vector<std::shared_ptr<KTBehavior>> behaviors(m_BehaviorList.begin(), m_BehaviorList.end());
    // Validity is tested as each one's turn comes, because an earlier handler may have finished a
    // later behaviour. The copied shared pointers keep them alive meanwhile.
    for (const std::shared_ptr<KTBehavior>& behavior : behaviors)
    {
        if (behavior->Valid())
            behavior->OnAnimationModelChange();
    }
    // The head-top texts were anchored on the previous model, so their offset is worked out again
    // from the new one.
    if (m_ptc.Get() != nullptr && m_animationObj.Get() != nullptr)
        RefreshHudAnchor(m_animationObj.Get());
}

// ---- Head-top texts ----

void KTObjectComponent::RefreshHudAnchor(Ostrel::SceneObject* root)
{
    static const std::string kIgnore = "Bip01";
    KTPateTextComponent* pate = m_ptc.Get();
    Ostrel::SceneObject* anchor = KTOstrelHelper::FindChildSceneObjectRecursively(root, "name", &kIgnore);
    if (pate == nullptr || anchor == nullptr)
        return;
    // The offset is the world-space difference between the anchor node and this object. Without an
    // anchor the method has already returned, and the old offset and radius stay.
    pate->set_delatPos(anchor->GetTransform()->Position() - GetTransform()->Position());
    pate->objRadius = GetModelRadius();
}

void KTObjectComponent::SetHudTextString(const HUDTextItem& item)
{
    if (!EnableHudText)
        return;
    // The text component is added with the first text and reused afterwards. IsHost is copied to
    // it only here, so InitObjRef should have run before the first text.
    if (m_ptc.Get() == nullptr)
    {
        KTPateTextComponent* pate = GetSceneObject()->AddComponent<KTPateTextComponent>();
        pate->isHost = IsHost;
        // Must be set before RefreshHudAnchor, which reads m_ptc and does nothing while it is
        // null.
        m_ptc = pate;
        RefreshHudAnchor(GetSceneObject());
    }
    m_ptc.Get()->SetHudTextString2(item);
}

void KTObjectComponent::HoldHudOnCurPos()
{
    if (KTPateTextComponent* pate = m_ptc.Get())
        pate->HoldOnCurPos();
}

// ---- Ground alignment ----

void KTObjectComponent::AdjustDirectionBySupportPlane()
{
    // An object that is not four-footed keeps its rotation; only the remembered up direction is
    // reset, so a later switch to IsFourfeet starts from upright.
    if (!IsFourfeet)
    {
        m_lastUpAfterAdjust = Vector3::Up();
        return;
    }
    Ostrel::Transform* t = GetTransform();
    const float dt = Ostrel::Time::DeltaTime();
    Vector3 forward = t->Forward();
    // Flattened so that the two probes lie m_feetGap away horizontally, even when the body is
    // already tilted.
    forward.y = 0.0f;
    forward = forward.Normalized();
    const Vector3 pos = t->Position();
    const Vector3 right = t->Right();

    const Vector3 lift(0.0f, m_maxUpAdjustHeight, 0.0f);
    const Vector3 down(0.0f, -1.0f, 0.0f);
    // Each ray starts m_maxUpAdjustHeight above the feet and is twice that long, so it finds
    // ground equally far above and below. With 0.5 it covers +0.5 to -0.5.
    const float reach = 2.0f * m_maxUpAdjustHeight;
    Ostrel::RaycastHit frontHit;
    Ostrel::RaycastHit rearHit;
    const bool front = Ostrel::Physics::Raycast(pos + forward * m_feetGap + lift, down, frontHit, reach,
                                                KTUtility::SupportPlaneRaycastMask);
    const bool rear = Ostrel::Physics::Raycast(pos - forward * m_feetGap + lift, down, rearHit, reach,
                                               KTUtility::SupportPlaneRaycastMask);
    // Upright is the answer when neither probe hits. With one hit the slope runs between the feet
    // and that point, without the height smoothing used for two.
    Vector3 targetUp = Vector3::Up();
    if (front && rear)
    {
        const Vector3 a = frontHit.point;
        const Vector3 b = rearHit.point;
        // The part of the remaining difference covered in this frame, held to 1 so that a long
        // frame cannot overshoot. With dt 0.02 and speed 5 it is 0.1: a step from 0 to 0.4 first
        // counts as 0.04.
        const float share = KTUtility::Clamp01(dt * m_smoothHeightSpeed);
        const float frontDiff = KTUtility::Lerp(m_lastFrontDiffY, a.y - pos.y, share);
        const float rearDiff = KTUtility::Lerp(m_lastRearDiffY, b.y - pos.y, share);
        m_lastFrontDiffY = frontDiff;
        m_lastRearDiffY = rearDiff;
        const float f = std::fabs(frontDiff);
        const float r = std::fabs(rearDiff);
        const Vector3 frontPoint(a.x, pos.y + frontDiff, a.z);
        const Vector3 rearPoint(b.x, pos.y + rearDiff, b.z);
        Vector3 slope;
        // Trusts the probe nearer to foot height when the other's difference is more than three
        // times as large. With f = 0.5 and r = 0.1 the gap 0.4 exceeds 0.2, so the slope runs from
        // the rear point to the feet; with f = 0.2 the gap is 0.1 and both points are used. Sizes
        // are compared without sign, so +0.3 and -0.3, an even slope, also use both.
        if (std::fabs(f - r) > 2.0f * std::min(f, r))
            slope = f > r ? pos - rearPoint : frontPoint - pos; // one probe is an outlier
        else
            slope = frontPoint - rearPoint;
        // The operand order matters: forward (0, 0, 1) crossed with right (1, 0, 0) gives (0, 1,
        // 0). Swapped, the up direction would point into the ground.
        targetUp = Vector3::Cross(slope, right).Normalized();
    }
    else if (front)
        targetUp = Vector3::Cross(frontHit.point - pos, right).Normalized();
    else if (rear)
        targetUp = Vector3::Cross(pos - rearHit.point, right).Normalized();

    float angle = KTUtilityForLua::Vector3Angle(Vector3::Up(), targetUp);
    // Gives the angle a sign: positive when up leans forward (downhill), negative when it leans
    // back (uphill). Going from 10 downhill to 10 uphill then counts as a turn of 20, not 0.
    if (angle > std::numeric_limits<float>::denorm_min())
        angle *= Vector3::Dot(forward, targetUp) >= 0.0f ? 1.0f : -1.0f;
    const float turn = std::fabs(angle - m_lastUpAngle);
    const float limit = dt * m_maxUpAdjustSpeed;
    // Takes only the permitted part of the turn: a limit of 2 against a turn of 8 moves a quarter
    // of the way from the last up direction. The test also keeps the divisor above zero.
    if (turn > limit)
        targetUp = KTUtilityForLua::Vector3Slerp(m_lastUpAfterAdjust, targetUp, limit / turn);
    m_lastUpAngle = angle;

    t->SetUp(targetUp);
    // Uses the right vector read before SetUp, flattened, so the heading is kept while the new
    // forward lies along the slope: right crossed with up is forward.
    t->SetForward(Vector3::Cross(Vector3(right.x, 0.0f, right.z), targetUp));
    m_lastUpAfterAdjust = targetUp;
}

void KTObjectComponent::StopAdjustDirectionBySupportPlane()
{
    // Forgets the smoothing history so that the next alignment starts from level ground; the
    // transform keeps its present tilt.
    m_lastRearDiffY = 0.0f;
    m_lastUpAngle = 0.0f;
    m_lastFrontDiffY = 0.0f;
    m_lastUpAfterAdjust = Vector3::Up();
}

void KTObjectComponent::SetDirection(const Vector3& dir)
{
    Ostrel::Transform* t = GetTransform();
    // The direction is given in the parent's space but SetForward works in the world; without a
    // parent the two are the same.
    const Vector3 world = t->Parent() != nullptr ? t->Parent()->TransformDirection(dir) : dir;
    t->SetForward(world);
    // Setting the forward direction changes the whole rotation, so a four-footed object has its
    // ground tilt worked out again at once.
    AdjustDirectionBySupportPlane();
}

// ---- Behaviours ----

void KTObjectComponent::FinishBehavior(KTBehavior& behavior, BehaviorFinishState state, bool replace)
{
    // Marked first, so GetBehavior no longer returns it and a RemoveBehavior called from OnRemoved
    // or the Lua callback cannot finish it twice. The entry stays in the list; taking it out is
    // left to the callers or to the sweep in TickBehaviors.
    behavior.SetValid(false);
    behavior.OnRemoved(replace);
    behavior.CallOnFinish(state);
}

std::shared_ptr<KTBehavior> KTObjectComponent::AddBehavior(BehaviorType behaviorType,
                                                           std::shared_ptr<LuaRegistryRef> onBehaviorFinish)
{
    // Asked for before anything else changes: when the cache has none, a running behaviour of the
    // type carries on and the given callback is not attached.
    std::shared_ptr<KTBehavior> behavior = KTBehaviorCache::Instance().CreateBehavior(behaviorType);
    if (behavior == nullptr)
        return nullptr;
    behavior->SetKTObj(this);
    behavior->SetValid(true);
    // Matches by type alone, so a finished entry still waiting for the sweep is found and its
    // place reused. This keeps the list to one entry per type.
    const auto same = std::find_if(m_BehaviorList.begin(), m_BehaviorList.end(),
                                   [behaviorType](const std::shared_ptr<KTBehavior>& b)
                                   { return b->Type() == behaviorType; });
    if (same != m_BehaviorList.end())
    {
        // Holds the old behaviour while its slot is overwritten. The new one is in place before
        // the old one's callback runs, so a GetBehavior from that callback finds the replacement.
        const std::shared_ptr<KTBehavior> old = *same;
        *same = behavior;
        // An invalid entry has already had its OnRemoved and callback, so it goes straight back to
        // the cache.
        if (old->Valid())
            FinishBehavior(*old, BehaviorFinishState::Cancel, true);
        KTBehaviorCache::Instance().CacheBehavior(old);
        behavior->SetOnFinish(std::move(onBehaviorFinish));
        // Comes last, when owner, validity, list entry and finish callback are all set.
        behavior->OnAdded(true);
    }
    else
    {
        m_BehaviorList.push_back(behavior);
        behavior->SetOnFinish(std::move(onBehaviorFinish));
        behavior->OnAdded(false);
    }
    return behavior;
}

void KTObjectComponent::RemoveBehavior(BehaviorType behaviorType)
{
    // Only finishes the behaviour; its list entry remains until the next sweep or until
    // AddBehavior reuses it. An absent or already finished type is ignored.
    if (const std::shared_ptr<KTBehavior> behavior = GetBehavior(behaviorType))
        FinishBehavior(*behavior, BehaviorFinishState::Cancel, false);
}

std::shared_ptr<KTBehavior> KTObjectComponent::GetBehavior(BehaviorType behaviorType) const
{
    for (const std::shared_ptr<KTBehavior>& behavior : m_BehaviorList)
    {
        if (behavior->Type() == behaviorType && behavior->Valid())
            return behavior;
    }
    return nullptr;
}

void KTObjectComponent::ClearAllBehavior()
{
    // Taken out first: a finish callback may add behaviours again.
    std::list<std::shared_ptr<KTBehavior>> list;
    list.swap(m_BehaviorList);
    // Without a Lua state the behaviours are simply dropped: no OnRemoved, no callback and no
    // return to the cache.
    if (wLua::Current() == nullptr)
        return;
    for (const std::shared_ptr<KTBehavior>& behavior : list)
    {
        if (!behavior->Valid())
            continue;
        FinishBehavior(*behavior, BehaviorFinishState::Clear, false);
        KTBehaviorCache::Instance().CacheBehavior(behavior);
    }
}

void KTObjectComponent::TickBehaviors(float dt)
{
    // A copy: a behaviour or its callback may change the list.
    const std::vector<std::shared_ptr<KTBehavior>> behaviors(m_BehaviorList.begin(), m_BehaviorList.end());
    for (const std::shared_ptr<KTBehavior>& behavior : behaviors)
    {
        // Validity alone is not enough. A behaviour replaced earlier in this loop has gone through
        // CacheBehavior, which marks it valid again but clears its owner, so the owner test keeps
        // it from being ticked here.
        if (behavior->Valid() && behavior->GetKTObj() == this && behavior->Tick(dt))
            FinishBehavior(*behavior, BehaviorFinishState::Success, false);
    }
    // A separate pass over the real list, which also collects entries finished by RemoveBehavior
    // since the last frame.
    for (auto it = m_BehaviorList.begin(); it != m_BehaviorList.end();)
    {
        if ((*it)->Valid())
        {
            ++it;
            continue;
        }
        // Keeps the behaviour alive past the erase, so that it can still be handed to the cache.
        const std::shared_ptr<KTBehavior> swept = *it;
        it = m_BehaviorList.erase(it);
        KTBehaviorCache::Instance().CacheBehavior(swept);
    }
}

// ---- Timers and regions ----

int KTObjectComponent::AddTimer(float ttl, bool bOnce, int cb, int cbparam)
{
    return KTTimerList::ForOwner(m_TimerList, GetSceneObject()).AddTimer(ttl, bOnce, cb, cbparam, false);
}

void KTObjectComponent::RemoveTimer(int id)
{
    if (m_TimerList)
        m_TimerList->RemoveTimer(id);
}

void KTObjectComponent::ResetTimer(int id)
{
    if (m_TimerList)
        m_TimerList->ResetTimer(id);
}

void KTObjectComponent::AddRegion(int id, float l, float t, float r, float b)
{
    // Made with the first region, so FrameSteps skips the region test for objects that have none.
    if (!m_Regions)
        m_Regions = std::make_unique<RegionList>();
    m_Regions->AddRegion(id, l, t, r, b);
}

// ---- Statics ----

void KTObjectComponent::OverrideHostPos(bool isOverride, const Vector3& pos)
{
    // The position is stored even when the override is switched off; CalcDistToHost then ignores
    // it.
    IsOverrideHostPos = isOverride;
    OverridedHostPos = pos;
}

void KTObjectComponent::ClearStaticState()
{
    EnableHudText = true;
    HostPos = Vector3::Zero();
    IsOverrideHostPos = false;
    OverridedHostPos = Vector3::Zero();
    // Lowered again so that OnDestroy does its releasing in the next game; while it is set,
    // OnDestroy returns at once.
    m_isQuiting = false;
}

// ---- Lifecycle ----

void KTObjectComponent::OnEnable()
{
    (void)s_registeredReset;
    // Passing the current style as both old and new tells Lua the starting style. SetMoveStyle
    // would not do, as it makes no call for an unchanged style. Before InitObjRef this does
    // nothing.
    CallLua("OnMoveStyleChange", static_cast<int>(m_moveStyle), static_cast<int>(m_moveStyle));
}

void KTObjectComponent::Update()
{
    // An exception ends only this frame's remaining steps; it is logged and the next Update starts
    // afresh.
    try
    {
        FrameSteps();
    }
    catch (const std::exception& e)
    {
        Ostrel::EngineLog::LogException(e.what());
    }
}

void KTObjectComponent::FrameSteps()
{
    if (m_TimerList)
    {
        m_TimerList->InnerTick();
        // Timers, the region callback and behaviours can each run Lua that destroys this object,
        // so every stage is followed by this test before the transform or a member is used again.
        if (IsDestroyed())
            return;
    }
    if (m_Regions)
    {
        const Vector3 pos = GetTransform()->Position();
        // Regions lie in the horizontal plane, so z is passed as their second coordinate. Lua is
        // called only when Tick reports true, not on each frame.
        if (m_Regions->Tick(pos.x, pos.z))
        {
            CallLua("OnChangeRegion", m_Regions->CurRegion());
            if (IsDestroyed())
                return;
        }
    }
    if (!m_BehaviorList.empty())
    {
        TickBehaviors(Ostrel::Time::DeltaTime());
        if (IsDestroyed())
            return;
    }
    // Taken after the behaviours have moved the host, so objects updated later in the frame
    // measure from its new position.
    if (IsHost)
        HostPos = GetTransform()->Position();
    // Last, so that a job reading the cache gets the pose after all of this frame's movement.
    RefreshPoseCache();
}

void KTObjectComponent::OnDestroy()
{
    if (m_isQuiting)
        return;
    try
    {
        // Comes before the reference is released, because OnRemoved and the finish callbacks may
        // still call the bound Lua object through this component.
        ClearAllBehavior();
        ReleaseLuaRegistryRef(m_LuaKTObject);
        // Lua may give a freed registry slot to another value; with NoRef a late call is refused
        // in PushLuaMethod instead of reaching that value.
        m_LuaKTObject = KTTimerList::NoRef;
        if (m_TimerList)
        {
            m_TimerList->Clear();
            // Unregistered by raw pointer while the list still exists; the list itself is freed
            // later with the component.
            KTTimerList::UnregisterTimerList(m_TimerList.get());
        }
    }
    catch (const std::exception& e)
    {
        Ostrel::EngineLog::LogException(e.what());
    }
}

// ---- Lua description ----

namespace
{

// GetKTObject(component): the bound Lua object, or no value without one.
int GetKTObjectBody(lua_State* L)
{
    const int ref = LuaStatic::CheckRequiredObj<KTObjectComponent>(L, 1).GetLuaKTObjectRef();
    if (ref == KTTimerList::NoRef)
        return 0;
    LuaDLL::lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    return 1;
}

float GetMaxUpAdjustSpeed()
{
    return KTObjectComponent::m_maxUpAdjustSpeed;
}
void SetMaxUpAdjustSpeed(float speed)
{
    // The speed is a static member, so setting MaxUpAdjustSpeed through one object changes it for
    // all of them.
    KTObjectComponent::m_maxUpAdjustSpeed = speed;
}

} // namespace

namespace
{

void SetHudTextFromLua(KTObjectComponent& component, const std::shared_ptr<HUDTextItem>& item)
{
    // Argument 2 because the component itself is argument 1 in the Lua call. Raised here since the
    // next step dereferences the item.
    if (item == nullptr)
        throw LuaArgError(2, "HUDTextItem expected, got nil");
    component.SetHudTextString(*item);
}

} // namespace

// These strings are the names scripts use, so a C++ rename must leave them alone. OnJumpingChang,
// called from Lua, and OnJumpingChange, called on the Lua object, are two different names.
KT_BIND_CLASS(
    KTObjectComponent, AbstractColliderComponent, "KTObjectComponent", true,
    LuaBind::Method<&KTObjectComponent::InitObjRef>("InitObjRef"),
    LuaBind::Method<&KTObjectComponent::GetLuaKTObjectRef>("GetLuaKTObjectRef"),
    LuaBind::Function("GetKTObject", &LuaCFunction<&GetKTObjectBody>),
    LuaBind::Method<&KTObjectComponent::GetLocalPosThreadSafe>("GetLocalPosThreadSafe"),
    LuaBind::Method<&KTObjectComponent::SetLocalPos>("SetLocalPos"),
    LuaBind::Method<&KTObjectComponent::GetLocalForwardThreadSafe>("GetLocalForwardThreadSafe"),
    LuaBind::Method<&KTObjectComponent::SetLocalForward>("SetLocalForward"),
    LuaBind::Method<&KTObjectComponent::SetAnimationObj>("SetAnimationObj"),
    LuaBind::Method<&KTObjectComponent::GetAnimationObj>("GetAnimationObj"),
    LuaBind::Property<&GetMaxUpAdjustSpeed, &SetMaxUpAdjustSpeed>("MaxUpAdjustSpeed"),
    LuaBind::Property<&KTObjectComponent::GetSwimHeight, &KTObjectComponent::SetSwimHeight>("SwimHeight"),
    LuaBind::Property<&KTObjectComponent::GetMoveStyle, &KTObjectComponent::SetMoveStyle>("moveStyle"),
    LuaBind::Field<&KTObjectComponent::IsHost>("IsHost"),
    LuaBind::Field<&KTObjectComponent::IsFourfeet>("IsFourfeet"),
    LuaBind::Field<&KTObjectComponent::LogMove>("LogMove"),
    LuaBind::Field<&KTObjectComponent::m_feetGap>("m_feetGap"),
    LuaBind::Field<&KTObjectComponent::m_maxUpAdjustHeight>("m_maxUpAdjustHeight"),
    LuaBind::Field<&KTObjectComponent::EnableHudText>("EnableHudText"),
    LuaBind::Method<&KTObjectComponent::OnJumpingChang>("OnJumpingChang"),
    LuaBind::Method<&KTObjectComponent::GetModelRadius>("GetModelRadius"),
    LuaBind::Extension<&SetHudTextFromLua>("SetHudTextString"),
    LuaBind::Method<&KTObjectComponent::HoldHudOnCurPos>("HoldHudOnCurPos"),
    LuaBind::Method<&KTObjectComponent::GetCursorID>("GetCursorID"),
    LuaBind::Method<&KTObjectComponent::OnClick>("OnClick"),
    LuaBind::Method<&KTObjectComponent::OnClickEx>("OnClickEx"),
    LuaBind::Method<&KTObjectComponent::AdjustDirectionBySupportPlane>("AdjustDirectionBySupportPlane"),
    LuaBind::Method<&KTObjectComponent::StopAdjustDirectionBySupportPlane>(
        "StopAdjustDirectionBySupportPlane"),
    LuaBind::Method<&KTObjectComponent::SetDirection>("SetDirection"),
    LuaBind::Method<&KTObjectComponent::AddBehavior>("AddBehavior"),
    LuaBind::Method<&KTObjectComponent::RemoveBehavior>("RemoveBehavior"),
    LuaBind::Method<&KTObjectComponent::ClearAllBehavior>("ClearAllBehavior"),
    LuaBind::Method<&KTObjectComponent::GetBehavior>("GetBehavior"),
    LuaBind::Method<&KTObjectComponent::AddTimer>("AddTimer"),
    LuaBind::Method<&KTObjectComponent::RemoveTimer>("RemoveTimer"),
    LuaBind::Method<&KTObjectComponent::ResetTimer>("ResetTimer"),
    LuaBind::Method<&KTObjectComponent::AddRegion>("AddRegion"),
    LuaBind::Method<&KTObjectComponent::ClearRegions>("ClearRegions"),
    LuaBind::StaticMethod<&KTObjectComponent::OverrideHostPos>("OverrideHostPos"),
    LuaBind::StaticMethod<&KTObjectComponent::ClearStaticState>("ClearStaticState"));
