// One running tween of a value of type T (float, 3-vector or colour): reads
// and writes the value through a getter and a setter, moves it over time as
// its data says (delay, back and forth, loop count, reversal) and calls its
// completion once a run ends without a further loop. It is driven by the
// shared drive or by its own drive component, listed there from
// construction until disposal, and paused between plays.
#pragma once

#include "anim/TarlinDriveComponent.h"
#include "anim/TarlinTweenData.h"

#include <functional>
#include <memory>

namespace TarlinAnimation::Core
{

template <class T> using TarlinGetter = std::function<T()>;
template <class T> using TarlinSetter = std::function<void(const T&)>;

template <class T> class TarlinTweener final : public DriveUpdater
{
public:
    using Data = TarlinTweenDataBase<T>;

    // Paused, and listed with the drive the data names: the shared one, or
    // with Custom the CustomDrive when set (none otherwise: it never moves).
    TarlinTweener(TarlinGetter<T> getter, TarlinSetter<T> setter, std::shared_ptr<Data> data);
    ~TarlinTweener() { Dispose(); }

    // A linear tween from the getter's value now to endValue over duration,
    // with otherwise default options; paused and listed.
    static std::unique_ptr<TarlinTweener> Create(TarlinGetter<T> getter, TarlinSetter<T> setter,
                                                 const T& endValue, float duration);

    // Back to the start of a run (paused), the value applied.
    void reset();
    void Play();
    // Plays from the end value to the start value.
    void PlayReverse();
    void Pause(bool pause) { IsPause = pause; }
    // Sets the end of the run (the start value when running reversed) and
    // pauses.
    void Stop();
    // Pauses where the value is.
    void Stop2() { IsPause = true; }
    // Leaves the drive for good.
    void Dispose();

    // One step of the drive.
    void updateAnimation(float deltaTime);
    // The share of the run done, 0..1, linear and without direction; a run
    // of no length is done.
    float GetPlayerProgress() const;

    std::function<void()> OnComplete;
    std::shared_ptr<Data> TweenInfo;
    bool IsPause = true;

    float NowTime() const { return _nowTime; }
    float ProgressValue() const { return _progressValue; }
    int NowLoopCount() const { return _nowLoopCount; }

private:
    void OnDrive(float deltaTime) override { updateAnimation(deltaTime); }
    void ApplyValue();

    TarlinGetter<T> _getter;
    TarlinSetter<T> _setter;
    float _nowTime = 0.0f;
    float _progressValue = 0.0f;
    int _nowLoopCount = 0;
    float _backTime = 0.0f;
    float _startTime = 0.0f;
    float _totalTime = 0.0f;
    bool _bStarted = false;
    bool _bReverse = false;
};

extern template class TarlinTweener<float>;
extern template class TarlinTweener<Ostrel::Vector3>;
extern template class TarlinTweener<Ostrel::Color>;

} // namespace TarlinAnimation::Core
