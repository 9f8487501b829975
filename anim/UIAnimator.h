// UIAnimator: opens, closes and resets a UI piece by the triggers "Open",
// "Close" and "Default" of its animator: the light-weight animator of the
// scene object when it has one, else the engine animator. The parameter
// hashes are read once, when an animator is first found (an engine animator
// only while active and enabled: until then each call tries again). At
// start the piece opens. The sound paths are kept for the scripts; nothing
// plays them. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

#include <cstdint>
#include <string>

class LitAnimator;

namespace Ostrel
{
class Animator;
}

namespace OstrelAssist
{

class UIAnimator : public Ostrel::Behaviour
{
public:
    std::string m_OpenSoundPath;
    std::string m_CloseSoundPath;

    // Each sets its trigger after resetting the other two that exist; false
    // when neither animator has the trigger.
    bool TriggerOpen();
    bool TriggerClose();
    bool TriggerDefault();
    // Does nothing.
    void TriggerSound(const std::string& soundPath);

    Ostrel::Animator* GetAnimator() const { return m_animator.Get(); }
    LitAnimator* GetLitAnimator() const { return m_litAnimator.Get(); }
    bool Inited() const { return m_inited; }

protected:
    void Start() override;

private:
    void Init();
    bool Trigger(std::int32_t set, std::int32_t reset1, std::int32_t reset2);

    Ostrel::Handle<LitAnimator> m_litAnimator;
    Ostrel::Handle<Ostrel::Animator> m_animator;
    std::int32_t m_openHash = 0;
    std::int32_t m_closeHash = 0;
    std::int32_t m_defaultHash = 0;
    bool m_inited = false;
};

} // namespace OstrelAssist

KT_HOST_TYPE(OstrelAssist::UIAnimator);
