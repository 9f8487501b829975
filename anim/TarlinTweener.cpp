// The tweener's timeline: delay, run, back and forth, loops and completion.
#include "anim/TarlinTweener.h"

#include <algorithm>
#include <utility>

namespace TarlinAnimation::Core
{

template <class T>
TarlinTweener<T>::TarlinTweener(TarlinGetter<T> getter, TarlinSetter<T> setter, std::shared_ptr<Data> data)
    : TweenInfo(std::move(data)), _getter(std::move(getter)), _setter(std::move(setter))
{
    TarlinDriveComponent* drive = nullptr;
    if (TweenInfo->DriveType == DriveEnum::Globa)
        drive = TarlinDriveComponentSinge::Instance();
    else if (TweenInfo->DriveType == DriveEnum::Custom)
        drive = TweenInfo->CustomDrive.Get();
    if (drive != nullptr)
        drive->AddDriveAction(*this, TweenInfo->UpdaterTypeEnum);
}

template <class T>
std::unique_ptr<TarlinTweener<T>> TarlinTweener<T>::Create(TarlinGetter<T> getter, TarlinSetter<T> setter,
                                                           const T& endValue, float duration)
{
    auto data = std::make_shared<typename TarlinDataOf<T>::type>();
    data->EaseType = TarlinEaseMethod::Linear;
    data->Duration = duration;
    data->StartValue = getter();
    data->EndValue = endValue;
    return std::make_unique<TarlinTweener<T>>(std::move(getter), std::move(setter), std::move(data));
}

template <class T> void TarlinTweener<T>::Dispose()
{
    LeaveDrive();
}

template <class T> void TarlinTweener<T>::reset()
{
    _nowTime = 0.0f;
    IsPause = true;
    _bStarted = false;
    // A new play counts its loops afresh.
    _nowLoopCount = 0;
    _backTime = TweenInfo->Duration * 0.5f;
    _startTime = 0.0f;
    _totalTime = 0.0f;
    _bReverse = false;
    ApplyValue();
}

template <class T> void TarlinTweener<T>::Play()
{
    reset();
    IsPause = false;
}

template <class T> void TarlinTweener<T>::PlayReverse()
{
    reset();
    IsPause = false;
    _bReverse = true;
    ApplyValue();
}

template <class T> void TarlinTweener<T>::Stop()
{
    _nowTime = TweenInfo->Duration;
    ApplyValue();
    IsPause = true;
}

template <class T> void TarlinTweener<T>::updateAnimation(float deltaTime)
{
    if (IsPause)
        return;
    if (!_bStarted)
    {
        _bStarted = true;
        _startTime = _totalTime + TweenInfo->DelayTime;
    }
    _totalTime += deltaTime;
    if (_totalTime < _startTime)
        return;
    ApplyValue();
    const Data& data = *TweenInfo;
    if (_nowTime < data.Duration)
    {
        _nowTime += deltaTime;
        return;
    }
    _nowLoopCount += 1;
    if (data.IsLoop && (data.LoopCount == -1 || _nowLoopCount < data.LoopCount))
    {
        _nowTime = 0.0f;
        return;
    }
    // Paused before the completion runs, so that a completion that plays
    // again is not paused after it; the completion is the last use of this
    // tweener in the step (it may destroy the tweener's owner).
    IsPause = true;
    if (OnComplete)
    {
        std::function<void()> complete = OnComplete;
        complete();
    }
}

template <class T> float TarlinTweener<T>::GetPlayerProgress() const
{
    const float duration = TweenInfo->Duration;
    if (!(duration > 0.0f))
        return 1.0f;
    return std::min(_nowTime / duration, 1.0f);
}

template <class T> void TarlinTweener<T>::ApplyValue()
{
    Data& data = *TweenInfo;
    float t = _nowTime;
    if (data.IsBack)
        t = t <= _backTime ? 2.0f * t : data.Duration - 2.0f * (t - _backTime);
    _progressValue = t;
    const bool reversed = data.IsReversal || _bReverse;
    float used;
    if (data.Duration > 0.0f)
        used = reversed ? data.Duration - t : t;
    else
        // A run of no length is at its end at once; the end of a reversed
        // or a back-and-forth run is the start value (both: the end value).
        used = data.IsBack != reversed ? -1.0f : 0.0f;
    const T value = data.Handler().GetProgress(used, data);
    if (_setter)
        _setter(value);
}

template class TarlinTweener<float>;
template class TarlinTweener<Ostrel::Vector3>;
template class TarlinTweener<Ostrel::Color>;

} // namespace TarlinAnimation::Core
