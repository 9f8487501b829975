// Local position and local Euler angle tweens of a transform.
#include "anim/TransformExpansion.h"

#include "platform/engine/Handle.h"
#include "platform/engine/Transform.h"

namespace TarlinAnimation::Core
{

namespace
{

// A tween of one Vector3 of the transform, read by get and written by set.
template <class Get, class Set>
std::unique_ptr<TarlinTweener<Ostrel::Vector3>> Start(Ostrel::Transform* transform,
                                                      const Ostrel::Vector3& end, float duration,
                                                      TarlinEaseMethod ease, Get get, Set set)
{
    // The two lambdas live on in the tweener after this call, so they hold a handle and look the
    // transform up at each use instead of keeping the raw pointer.
    Ostrel::Handle<Ostrel::Transform> held(transform);
    // Create calls the getter once for the start value, so the tween starts from where the
    // transform is now, or from a default vector if it is gone.
    auto tweener = TarlinTweener<Ostrel::Vector3>::Create(
        [held, get]
        {
            Ostrel::Transform* t = held.Get();
            return t != nullptr ? get(*t) : Ostrel::Vector3();
        },
        [held, set](const Ostrel::Vector3& value)
        {
            if (Ostrel::Transform* t = held.Get())
                set(*t, value);
        },
        end, duration);
    // Create leaves the ease linear, and Play applies a value at once, so the ease is set first.
    tweener->TweenInfo->EaseType = ease;
    // Writes the first value through the setter before returning; with duration 0 that is already
    // the value at progress 1.
    tweener->Play();
    return tweener;
}

} // namespace

std::unique_ptr<TarlinTweener<Ostrel::Vector3>> TransformExpansion::MoveTo(Ostrel::Transform* transform,
                                                                           const Ostrel::Vector3& end,
                                                                           float duration,
                                                                           TarlinEaseMethod ease)
{
    return Start(
        transform, end, duration, ease, [](const Ostrel::Transform& t) { return t.LocalPosition(); },
        [](Ostrel::Transform& t, const Ostrel::Vector3& v) { t.SetLocalPosition(v); });
}

std::unique_ptr<TarlinTweener<Ostrel::Vector3>> TransformExpansion::RotationTo(Ostrel::Transform* transform,
                                                                               const Ostrel::Vector3& end,
                                                                               float duration,
                                                                               TarlinEaseMethod ease)
{
    // The three angles are interpolated as plain numbers, not along the shorter arc: a linear turn
    // from 350 to 10 passes 180 halfway.
    return Start(
        transform, end, duration, ease, [](const Ostrel::Transform& t) { return t.LocalEulerAngles(); },
        [](Ostrel::Transform& t, const Ostrel::Vector3& v) { t.SetLocalEulerAngles(v); });
}

} // namespace TarlinAnimation::Core
