// Tweening::Tween: a tween of a transform made by a script ("Tweening.Tween"):
// its local position or its local Euler angles to an end value with an
// ease, started at once and driven by the shared drive. Scripts pause,
// replay, reverse and stop it; it lives while its Lua handle does (the
// collected handle ends the tween), and a transform destroyed meanwhile is
// left alone.
#pragma once

#include "anim/TarlinTweener.h"
#include "luabridge/HostObject.h"

#include <memory>

namespace Ostrel
{
class Transform;
}

namespace Tweening
{

class Tween final : public HostObject
{
public:
    explicit Tween(std::unique_ptr<TarlinAnimation::Core::TarlinTweener<Ostrel::Vector3>> tweener);

    // The transform is needed: nil or a destroyed one is an argument error.
    static std::shared_ptr<Tween> MoveTo(Ostrel::Transform* transform, const Ostrel::Vector3& end,
                                         float duration, TarlinAnimation::Core::TarlinEaseMethod ease);
    static std::shared_ptr<Tween> RotationTo(Ostrel::Transform* transform, const Ostrel::Vector3& end,
                                             float duration, TarlinAnimation::Core::TarlinEaseMethod ease);

    // From the start value again.
    void Play() { m_tweener->Play(); }
    // From the end value back to the start value.
    void PlayReverse() { m_tweener->PlayReverse(); }
    void Pause(bool pause) { m_tweener->Pause(pause); }
    bool IsPause() const { return m_tweener->IsPause; }
    // Sets the end of the run and pauses.
    void Stop() { m_tweener->Stop(); }
    // The share of the run done, 0..1.
    float Progress() const { return m_tweener->GetPlayerProgress(); }

    const HostType& GetHostType() const override;

private:
    std::unique_ptr<TarlinAnimation::Core::TarlinTweener<Ostrel::Vector3>> m_tweener;
};

} // namespace Tweening

KT_HOST_TYPE(Tweening::Tween);
