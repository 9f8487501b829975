// Tweens of a transform made in code: its local position or its local Euler
// angles to an end value, started at once. The caller owns the returned
// tweener (destroying it ends the tween); a transform destroyed meanwhile
// is left alone.
#pragma once

#include "anim/TarlinTweener.h"

namespace Ostrel
{
class Transform;
}

namespace TarlinAnimation::Core
{

class TransformExpansion
{
public:
    static std::unique_ptr<TarlinTweener<Ostrel::Vector3>>
    MoveTo(Ostrel::Transform* transform, const Ostrel::Vector3& end, float duration, TarlinEaseMethod ease);
    static std::unique_ptr<TarlinTweener<Ostrel::Vector3>> RotationTo(Ostrel::Transform* transform,
                                                                      const Ostrel::Vector3& end,
                                                                      float duration, TarlinEaseMethod ease);
};

} // namespace TarlinAnimation::Core
