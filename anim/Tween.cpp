// The scripts' transform tweens over the tween library's transform
// expansion.
#include "anim/Tween.h"

#include "anim/TransformExpansion.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "luabridge/LuaException.h"

#include <string>
#include <utility>

namespace Tweening
{

using TarlinAnimation::Core::TarlinEaseMethod;
using TarlinAnimation::Core::TransformExpansion;

namespace
{

// Both factories take the same path: the transform is checked, the tween library's expansion
// builds a tweener, and a new shared Tween takes sole ownership of it. A null transform throws a
// LuaArgError naming argument 1 and the expected type, before the library is called. The binding
// block at the end makes the factories and the playback controls reachable from scripts.
void RequireTransform(const Ostrel::Transform* transform)
{
    if (transform == nullptr)
        throw LuaArgError(1, std::string(TypeOf<Ostrel::Transform>().FullName()),
                          LuaArgError::Kind::ExpectedType);
}

} // namespace

Tween::Tween(std::unique_ptr<TarlinAnimation::Core::TarlinTweener<Ostrel::Vector3>> tweener)
    : m_tweener(std::move(tweener))
{
}

std::shared_ptr<Tween> Tween::MoveTo(Ostrel::Transform* transform, const Ostrel::Vector3& end, float duration,
                                     TarlinEaseMethod ease)
{
    RequireTransform(transform);
    // The expansion's result goes straight into the constructor, which moves it into m_tweener;
    // the playback methods use that pointer unchecked, so a Tween must not be built around null.
    return std::make_shared<Tween>(TransformExpansion::MoveTo(transform, end, duration, ease));
}

std::shared_ptr<Tween> Tween::RotationTo(Ostrel::Transform* transform, const Ostrel::Vector3& end,
                                         float duration, TarlinEaseMethod ease)
{
    RequireTransform(transform);
    return std::make_shared<Tween>(TransformExpansion::RotationTo(transform, end, duration, ease));
}

const HostType& Tween::GetHostType() const
{
    return TypeOf<Tween>();
}

} // namespace Tweening

using Tweening::Tween;

// The factories are bound as static methods because they create the instance; the rest work on an
// existing one. isPause and progress are given no setter.
KT_BIND_CLASS(Tween, HostObject, "Tweening.Tween", true, LuaBind::StaticMethod<&Tween::MoveTo>("MoveTo"),
              LuaBind::StaticMethod<&Tween::RotationTo>("RotationTo"), LuaBind::Method<&Tween::Play>("Play"),
              LuaBind::Method<&Tween::PlayReverse>("PlayReverse"), LuaBind::Method<&Tween::Pause>("Pause"),
              LuaBind::Property<&Tween::IsPause, nullptr>("isPause"), LuaBind::Method<&Tween::Stop>("Stop"),
              LuaBind::Property<&Tween::Progress, nullptr>("progress"));
