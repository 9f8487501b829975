// The tween components' common part: auto play, the start value taken when
// first enabled, what happens at completion (the Lua completion function,
// then the CompleteAction), and the generic base that owns the component's
// tweener and plays, reverses, pauses and stops it.
#pragma once

#include "anim/TarlinTweenTypes.h"
#include "anim/TarlinTweener.h"
#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class LuaRegistryRef;

namespace TarlinAnimation
{

class TarlinAnimationComponent : public Ostrel::Behaviour
{
public:
    // Plays from the start; before the first enabling only logs the Lua
    // traceback and the scene object's name. With a completion function,
    // that function replaces the one stored (released).
    virtual void Play() = 0;
    void Play(std::shared_ptr<LuaRegistryRef> completeFunction);
    virtual void PlayReverse() = 0;
    void PlayReverse(std::shared_ptr<LuaRegistryRef> completeFunction);
    // Toggles the pause.
    virtual void Pause() = 0;
    // Releases the completion function, sets the end value and pauses.
    virtual void Stop() = 0;
    // The data of the tween (held, not copied).
    virtual std::shared_ptr<Core::TarlinTweenOptions> GetOptions() const = 0;
    virtual void SetOptions(const Core::TarlinTweenOptions& options) = 0;

    const std::shared_ptr<LuaRegistryRef>& cbref() const { return m_cbref; }

    std::function<void()> OnComplete;
    bool IsAutoPlay = true;
    bool AutoStartValue = true;
    PlayEndAction CompleteAction = PlayEndAction::None;

protected:
    TarlinAnimationComponent() = default;

    // The tweener's completion: OnComplete, then the CompleteAction.
    void Completion();
    // Calls the stored Lua function once (taken out first) with no
    // arguments, by a protected call.
    void CallLuaCompletion();
    void ReleaseCompletion();
    // False (logged with the traceback and the name) before the first
    // enabling; false without a scene object.
    bool CanPlay(bool initialised) const;
    // The warning with the current Lua traceback ("Lua traceback:" first).
    static void LogTraceback(bool asError, const std::string& what);

    std::shared_ptr<LuaRegistryRef> m_cbref;
};

template <class T> class TarlinAnimation_Base : public TarlinAnimationComponent
{
public:
    using Data = Core::TarlinTweenDataBase<T>;

    void Play() override;
    void PlayReverse() override;
    void Pause() override;
    void Stop() override;
    std::shared_ptr<Core::TarlinTweenOptions> GetOptions() const override { return DataPtr(); }
    void SetOptions(const Core::TarlinTweenOptions& options) override { DataPtr()->SetOptions(options); }

    Core::TarlinTweener<T>* Tweener() { return mTarlinTweener ? &*mTarlinTweener : nullptr; }
    bool IsInitialised() const { return !_isFristInit; }

protected:
    TarlinAnimation_Base() = default;

    void OnEnable() override;
    void OnDisable(Ostrel::DisableReason reason) override;
    void OnDestroy() override;

    virtual std::shared_ptr<Data> DataPtr() const = 0;
    virtual T GetValue() = 0;
    virtual void SetValue(const T& value) = 0;
    // Before the start value is read at initialisation.
    virtual void PrepareInit() {}

    // Kept in the component itself: a drive step touches one block less.
    std::optional<Core::TarlinTweener<T>> mTarlinTweener;
    bool _isFristInit = true;

private:
    void Initialise();
};

extern template class TarlinAnimation_Base<float>;
extern template class TarlinAnimation_Base<Ostrel::Vector3>;
extern template class TarlinAnimation_Base<Ostrel::Color>;

} // namespace TarlinAnimation

KT_HOST_TYPE(TarlinAnimation::TarlinAnimationComponent);
