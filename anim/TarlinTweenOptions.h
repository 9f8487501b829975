// The options of one tween as object templates and scripts set them: delay,
// duration, back and forth, loop, reversal, ease or curve, and which drive
// moves it on which update.
#pragma once

#include "anim/TarlinTweenTypes.h"
#include "luabridge/HostObject.h"
#include "luabridge/HostType.h"
#include "platform/engine/Handle.h"

#include <memory>

class BoundAnimationCurve;

namespace TarlinAnimation::Core
{

class TarlinDriveComponent;

class TarlinTweenOptions : public HostObject
{
public:
    // The defaults; the curve is a new ease-in-out from (0, 0) to (1, 1).
    TarlinTweenOptions();
    TarlinTweenOptions(const TarlinTweenOptions&) = default;
    TarlinTweenOptions& operator=(const TarlinTweenOptions&) = default;

    // Copies the twelve option fields of options (the curve and the custom
    // drive by reference).
    void SetOptions(const TarlinTweenOptions& options);

    // Progress 0..1 (more or less for overshooting eases) at time seconds
    // into a run: the curve or the ease at time / Duration, time clamped to
    // 0..Duration. A run of no length is at its end at once (progress at 1),
    // unless time is below 0 (progress at 0).
    float EaseProgress(float time) const;

    const HostType& GetHostType() const override;

    float DelayTime = 0.0f;
    float Duration = 0.35f;
    bool IsBack = false;
    bool IsLoop = false;
    bool IsReversal = false;
    int LoopCount = -1;
    bool IsCustomEase = false;
    TarlinEaseMethod EaseType = TarlinEaseMethod::Linear;
    // A script may set nil: the normalised time is then the progress.
    std::shared_ptr<BoundAnimationCurve> TimeCurve;
    DriveEnum DriveType = DriveEnum::Globa;
    Core::UpdaterTypeEnum UpdaterTypeEnum = Core::UpdaterTypeEnum::Coroutine;
    Ostrel::Handle<TarlinDriveComponent> CustomDrive;
};

} // namespace TarlinAnimation::Core

KT_HOST_TYPE(TarlinAnimation::Core::TarlinTweenOptions);
