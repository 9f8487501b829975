// AnimatorStateNotifier: tells scripts once when a registered state of the
// engine animator on its scene object becomes current (onStateActivate with
// the state's full path). Each successful registration enables it; it
// disables itself when nothing is left to watch. Listeners may register,
// disable or destroy it while it raises. Main thread only.
#pragma once

#include "luabridge/CustomOstrelEvent.h"
#include "luabridge/HostType.h"
#include "luabridge/LuaOstrelEventHandler.h"
#include "platform/engine/Handle.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Ostrel
{
class Animator;
}

class AnimatiorStateActivateEvent : public CustomOstrelEvent<std::string>
{
};

class AnimatorStateNotifier : public LuaOstrelEventHandler
{
public:
    AnimatiorStateActivateEvent m_onStateActivate;

    // False when the animator is missing, has no controller or is not active
    // and enabled, or the layer has no such state.
    bool RegisterState(int layer, const std::string& stateFullPath);

    std::size_t RegisteredCount() const { return m_registeredStates.size(); }

protected:
    void Update() override;

private:
    Ostrel::Animator* FindAnimator();

    // Full-path hash -> full path.
    std::map<std::int32_t, std::string> m_registeredStates;
    std::vector<std::int32_t> m_toRemovedList;
    Ostrel::Handle<Ostrel::Animator> m_animator;
    // While raising: the hashes registered again after they fired, which
    // stay.
    std::vector<std::int32_t> m_registeredWhileRaising;
    bool m_raising = false;
};

KT_HOST_TYPE(AnimatorStateNotifier);
