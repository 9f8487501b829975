// The behaviour framework of world objects and its cache of idle behaviours.
#include "world/KTBehavior.h"

#include "luabridge/LuaBind.h"
#include "luabridge/LuaState.h"
#include "platform/engine/EngineLog.h"
#include "util/StopGameCleaner.h"
#include "world/KTObjectComponent.h"

#include <array>

namespace
{
// Evaluated during static initialisation for its side effect: the game-stop cleaner learns about
// ClearStaticState before any cache exists.
const bool s_registeredReset = StopGameCleaner::Register(&KTBehaviorCache::ClearStaticState);

std::size_t ListIndex(BehaviorType type)
{
    return static_cast<std::size_t>(static_cast<int>(type));
}

bool IsCachedType(BehaviorType type)
{
    // Accepts 0 to 6. This test has to come before ListIndex, because Invalid (-1) cast to
    // std::size_t becomes a huge index.
    return static_cast<int>(type) >= 0 && type < BehaviorType::NumType;
}
} // namespace

std::string BehaviorTypeName(BehaviorType type)
{
    static constexpr std::array<const char*, 9> kNames = {
        "Invalid", "Move", "AvatarMove", "Turn", "SkillJump", "SkillMove", "Fly", "AutoMove", "NumType"};
    // Shifted by one because Invalid is -1: Move (0) reads entry 1 and NumType (7) entry 8, the
    // last. A value of 8 gives index 9 and comes back as "8".
    const int index = static_cast<int>(type) + 1;
    if (index < 0 || index >= static_cast<int>(kNames.size()))
        return std::to_string(static_cast<int>(type));
    return kNames[static_cast<std::size_t>(index)];
}

KTBehavior::~KTBehavior() = default;

KTObjectComponent* KTBehavior::GetKTObj() const
{
    return m_KTObj.Get();
}

void KTBehavior::SetKTObj(KTObjectComponent* obj)
{
    m_KTObj = Ostrel::Handle<KTObjectComponent>(obj);
}

void KTBehavior::SetOnFinish(std::shared_ptr<LuaRegistryRef> onFinish)
{
    ReleaseOnFinish();
    m_onFinish = std::move(onFinish);
}

void KTBehavior::CallOnFinish(BehaviorFinishState state)
{
    lua_State* L = wLua::Current();
    if (L != nullptr && m_onFinish != nullptr && m_onFinish->hasNonNilRef())
    {
        // The callback is pushed before its single argument, the order a Lua call expects; no
        // results are requested, so nothing is left to pop.
        m_onFinish->PushValue(L);
        LuaDLL::lua_pushinteger(L, static_cast<int>(state));
        LuaState::Call(L, 1, 0);
    }
    ReleaseOnFinish();
}

void KTBehavior::ReleaseOnFinish()
{
    if (m_onFinish == nullptr)
        return;
    // Freeing the registry slot needs a live Lua state; without one only the shared pointer is let
    // go.
    if (lua_State* L = wLua::Current())
        m_onFinish->Unref(L);
    m_onFinish.reset();
}

const HostType& KTBehavior::GetHostType() const
{
    return TypeOf<KTBehavior>();
}

KTBehaviorCache& KTBehaviorCache::Instance()
{
    (void)s_registeredReset;
    // Built on demand, so the first call after ClearStaticState starts with empty lists. A
    // reference obtained before that reset must not be kept.
    if (s_instance == nullptr)
        s_instance.reset(new KTBehaviorCache());
    return *s_instance;
}

void KTBehaviorCache::ClearStaticState()
{
    s_instance.reset();
}

std::shared_ptr<KTBehavior> KTBehaviorCache::CreateBehavior(BehaviorType type)
{
    // The range test short-circuits, so the list look-up never sees an index outside the array.
    if (!IsCachedType(type) || m_lists[ListIndex(type)].empty())
    {
        Ostrel::EngineLog::LogError("bad behaviorType: " + BehaviorTypeName(type));
        return nullptr;
    }
    auto& list = m_lists[ListIndex(type)];
    // Copied before pop_back destroys the list's own pointer. The most recently cached behaviour
    // is handed out first.
    std::shared_ptr<KTBehavior> behavior = list.back();
    list.pop_back();
    return behavior;
}

void KTBehaviorCache::CacheBehavior(const std::shared_ptr<KTBehavior>& behavior)
{
    // Owner and validity are reset even when the behaviour is not kept, since a caller may still
    // hold it.
    behavior->SetKTObj(nullptr);
    behavior->SetValid(true);
    if (!IsCachedType(behavior->Type()))
        return;
    auto& list = m_lists[ListIndex(behavior->Type())];
    // With 99 entries the behaviour becomes the 100th; with 100 it is not stored and lives only as
    // long as its other holders.
    if (static_cast<int>(list.size()) < MaxCacheNum)
        list.push_back(behavior);
}

void KTBehaviorCache::Clear()
{
    for (auto& list : m_lists)
        list.clear();
}

int KTBehaviorCache::Count(BehaviorType type) const
{
    return IsCachedType(type) ? static_cast<int>(m_lists[ListIndex(type)].size()) : 0;
}

KT_BIND_CLASS(KTBehavior, HostObject, "KTBehavior", true,
              LuaBind::Property<&KTBehavior::GetKTObj, &KTBehavior::SetKTObj>("KTObj"),
              LuaBind::Method<&KTBehavior::Tick>("Tick"), LuaBind::Method<&KTBehavior::OnAdded>("OnAdded"),
              LuaBind::Method<&KTBehavior::OnRemoved>("OnRemoved"),
              LuaBind::Method<&KTBehavior::OnAnimationModelChange>("OnAnimationModelChange"));
