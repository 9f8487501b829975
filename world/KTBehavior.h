// KTBehavior: the frame behaviours a world object runs (movement, turning,
// skill moves), one of each type at a time, each with a Lua callback told how
// it finished; KTBehaviorCache: the idle behaviours kept for reuse, one list
// per type. The framework has no concrete type yet, so the cache stays empty
// and asking it for a behaviour logs "bad behaviorType: " with the type's
// name. Main thread only.
#pragma once

#include "luabridge/HostObject.h"
#include "luabridge/HostType.h"
#include "luabridge/LuaRegistryRef.h"
#include "platform/engine/Handle.h"

#include <array>
#include <list>
#include <memory>
#include <string>

class KTObjectComponent;

enum class BehaviorType : int
{
    Invalid = -1,
    Move = 0,
    AvatarMove = 1,
    Turn = 2,
    SkillJump = 3,
    SkillMove = 4,
    Fly = 5,
    AutoMove = 6,
    NumType = 7,
};

enum class BehaviorFinishState : int
{
    Cancel = 0,
    Success = 1,
    Clear = 2,
};

// The enum name of a type ("Move"); the number for a value outside the enum.
std::string BehaviorTypeName(BehaviorType type);

class KTBehavior : public HostObject
{
public:
    ~KTBehavior() override;

    virtual KTObjectComponent* GetKTObj() const;
    virtual void SetKTObj(KTObjectComponent* obj);
    // One frame step; true when the behaviour has finished.
    virtual bool Tick(float tickTime) = 0;
    virtual void OnAdded(bool /*replace*/) {}
    virtual void OnRemoved(bool /*replace*/) {}
    virtual void OnAnimationModelChange() {}

    BehaviorType Type() const { return m_Type; }
    bool Valid() const { return m_valid; }
    void SetValid(bool valid) { m_valid = valid; }

    // Replaces the finish callback; the previous one is released.
    void SetOnFinish(std::shared_ptr<LuaRegistryRef> onFinish);
    // Calls the finish callback with the state (when it holds a non-nil
    // value), then releases and clears it in every case.
    void CallOnFinish(BehaviorFinishState state);

    const HostType& GetHostType() const override;

protected:
    explicit KTBehavior(BehaviorType type) : m_Type(type) {}

private:
    void ReleaseOnFinish();

    Ostrel::Handle<KTObjectComponent> m_KTObj;
    BehaviorType m_Type = BehaviorType::Invalid;
    std::shared_ptr<LuaRegistryRef> m_onFinish;
    bool m_valid = true;
};

class KTBehaviorCache
{
public:
    static constexpr int MaxCacheNum = 100;

    static KTBehaviorCache& Instance();
    // The game-stop reset: drops the instance.
    static void ClearStaticState();

    // The last idle behaviour of the type; null (after the error "bad
    // behaviorType: NAME") when there is none.
    std::shared_ptr<KTBehavior> CreateBehavior(BehaviorType type);
    // Clears the owner, marks the behaviour valid and keeps it, unless its
    // type's list holds MaxCacheNum already.
    void CacheBehavior(const std::shared_ptr<KTBehavior>& behavior);
    void Clear();

    int Count(BehaviorType type) const;

private:
    KTBehaviorCache() = default;

    std::array<std::list<std::shared_ptr<KTBehavior>>, static_cast<int>(BehaviorType::NumType)> m_lists;

    static inline std::unique_ptr<KTBehaviorCache> s_instance;
};

KT_HOST_TYPE(KTBehavior);
