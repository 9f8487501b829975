// The options' defaults and progress, and the three value handlers.
#include "anim/TarlinTweenData.h"

#include "anim/TarlinEaseAction.h"
#include "luabridge/AudioHostTypes.h"

#include <algorithm>

namespace TarlinAnimation::Core
{

// Each default-built options object allocates a curve of its own, so two of them share one only
// after a copy or SetOptions.
TarlinTweenOptions::TarlinTweenOptions()
    : TimeCurve(
          std::make_shared<BoundAnimationCurve>(Ostrel::AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f)))
{
}

// Called on tween data, this leaves the start value, end value and handler as they are. A field
// added to the options must be added here too.
void TarlinTweenOptions::SetOptions(const TarlinTweenOptions& options)
{
    DelayTime = options.DelayTime;
    Duration = options.Duration;
    IsBack = options.IsBack;
    IsLoop = options.IsLoop;
    IsReversal = options.IsReversal;
    LoopCount = options.LoopCount;
    IsCustomEase = options.IsCustomEase;
    EaseType = options.EaseType;
    TimeCurve = options.TimeCurve;
    DriveType = options.DriveType;
    UpdaterTypeEnum = options.UpdaterTypeEnum;
    CustomDrive = options.CustomDrive;
}

float TarlinTweenOptions::EaseProgress(float time) const
{
    float normalised;
    // Dividing only by a positive Duration avoids a division by zero. With Duration 0.35, time
    // 0.07 gives 0.2 and time 0.5 gives 1; with Duration 0, the tweener passes -1 for the start
    // and 0 for the end.
    if (Duration > 0.0f)
        normalised = std::clamp(time, 0.0f, Duration) / Duration;
    else
        normalised = time < 0.0f ? 0.0f : 1.0f;
    // The custom curve takes precedence: EaseType is ignored while IsCustomEase is set, even with
    // a null curve.
    if (IsCustomEase)
        return TimeCurve != nullptr ? TimeCurve->Evaluate(normalised) : normalised;
    return TarlinEaseAction::GetEaseAction(normalised, EaseType);
}

float TarlinHandleFloat::GetProgress(float time, const TarlinTweenDataBase<float>& data) const
{
    const float p = data.EaseProgress(time);
    // The progress is not clamped, so an overshooting ease passes the end: from 10 to 20, 1.1
    // gives 21.
    return data.StartValue + (data.EndValue - data.StartValue) * p;
}

Ostrel::Vector3 TarlinHandleVector3::GetProgress(float time,
                                                 const TarlinTweenDataBase<Ostrel::Vector3>& data) const
{
    const float p = data.EaseProgress(time);
    const Ostrel::Vector3& a = data.StartValue;
    const Ostrel::Vector3& b = data.EndValue;
    return {a.x + (b.x - a.x) * p, a.y + (b.y - a.y) * p, a.z + (b.z - a.z) * p};
}

Ostrel::Color TarlinHandleColor::GetProgress(float time, const TarlinTweenDataBase<Ostrel::Color>& data) const
{
    const float p = data.EaseProgress(time);
    const Ostrel::Color& a = data.StartValue;
    const Ostrel::Color& b = data.EndValue;
    // Alpha moves with the same progress as the other channels.
    return {a.r + (b.r - a.r) * p, a.g + (b.g - a.g) * p, a.b + (b.b - a.b) * p, a.a + (b.a - a.a) * p};
}

} // namespace TarlinAnimation::Core
