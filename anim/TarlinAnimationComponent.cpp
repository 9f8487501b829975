// The tween components' common part and their generic base.
#include "anim/TarlinAnimationComponent.h"

#include "luabridge/LuaRegistryRef.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"

namespace TarlinAnimation
{

// Plays a component's tween and passes its end on to Lua. The first enabling builds the tweener
// around the derived class's getter and setter; playing is refused until then. When the tweener
// completes, Completion runs OnComplete, which Initialise points at the stored Lua function, and
// then carries out CompleteAction. One Lua function at most is held, in m_cbref: storing another,
// stopping or disabling releases it, and calling it takes it out.
void TarlinAnimationComponent::Play(std::shared_ptr<LuaRegistryRef> completeFunction)
{
    ReleaseCompletion();
    m_cbref = std::move(completeFunction);
    Play();
}

void TarlinAnimationComponent::PlayReverse(std::shared_ptr<LuaRegistryRef> completeFunction)
{
    ReleaseCompletion();
    m_cbref = std::move(completeFunction);
    PlayReverse();
}

void TarlinAnimationComponent::ReleaseCompletion()
{
    if (!m_cbref)
        return;
    // The member is emptied before the reference is given up, so m_cbref never holds a released
    // one.
    std::shared_ptr<LuaRegistryRef> ref = std::move(m_cbref);
    m_cbref.reset();
    lua_State* L = wLua::Current();
    // A registry reference means something only in the Lua state that made it; with another state,
    // or none, it is abandoned rather than unreferenced.
    if (L != nullptr && ref->BelongsTo(L))
        ref->Unref(L);
    else
        ref->Abandon();
}

void TarlinAnimationComponent::CallLuaCompletion()
{
    // Taken out first: the function may store a new one (Play(f) again).
    std::shared_ptr<LuaRegistryRef> ref = std::move(m_cbref);
    m_cbref.reset();
    if (!ref)
        return;
    lua_State* L = wLua::Current();
    if (L == nullptr || !ref->BelongsTo(L))
    {
        ref->Abandon();
        return;
    }
    if (!ref->hasNonNilRef() || !LuaDLL::lua_checkstack(L, 2))
    {
        ref->Unref(L);
        return;
    }
    // Push before Unref: once the registry entry is gone, the stack slot is what keeps the
    // function from being collected.
    ref->PushValue(L);
    ref->Unref(L);
    if (LuaDLL::lua_type(L, -1) != LUA_TFUNCTION)
    {
        // Restores the stack height, since no call will consume the value.
        LuaDLL::lua_pop(L, 1);
        return;
    }
    LuaState::Call(L, 0, 0);
}

void TarlinAnimationComponent::Completion()
{
    if (OnComplete)
    {
        // The copy keeps the running function alive if it assigns a new OnComplete.
        std::function<void()> complete = OnComplete;
        complete();
    }
    // Checked after the callback, which may have destroyed the object or this component.
    Ostrel::SceneObject* obj = GetSceneObject();
    if (obj == nullptr || IsDestroyed() || IsMarkedForDestroy())
        return;
    switch (CompleteAction)
    {
    case PlayEndAction::None:
        break;
    case PlayEndAction::Disable:
        obj->SetActive(false);
        break;
    case PlayEndAction::Destory:
        Ostrel::Object::Destroy(obj);
        break;
    case PlayEndAction::DestoryAnimation:
        Ostrel::Object::Destroy(this);
        break;
    case PlayEndAction::PlayAudio:
        if (Ostrel::AudioSource* audio = obj->GetComponent<Ostrel::AudioSource>())
            audio->Play();
        break;
    }
}

void TarlinAnimationComponent::LogTraceback(bool asError, const std::string& what)
{
    std::string text;
    if (lua_State* L = wLua::Current())
        text = TextOrEmpty(LuaStatic::GetTraceBack(L, MakeKTString("Lua traceback:")));
    else
        text = "Lua traceback:";
    if (!what.empty())
        text += "\n" + what;
    if (asError)
        Ostrel::EngineLog::LogError(text);
    else
        Ostrel::EngineLog::LogWarning(text);
}

bool TarlinAnimationComponent::CanPlay(bool initialised) const
{
    Ostrel::SceneObject* obj = GetSceneObject();
    if (obj == nullptr || obj->IsDestroyed() || IsDestroyed())
        return false;
    if (!initialised)
    {
        // The name is available here because a missing object has already returned false.
        LogTraceback(true, obj->Name());
        return false;
    }
    return true;
}

template <class T> void TarlinAnimation_Base<T>::Initialise()
{
    // Must come before AutoStartValue is tested, because an override may switch it off.
    PrepareInit();
    std::shared_ptr<Data> data = DataPtr();
    if (AutoStartValue)
        data->StartValue = GetValue();
    // The lambdas hold a bare this, which is valid because the tweener is a member of the same
    // component.
    mTarlinTweener.emplace([this] { return GetValue(); }, [this](const T& value) { SetValue(value); }, data);
    mTarlinTweener->OnComplete = [this] { Completion(); };
    // Replaces a handler set before the first enabling; one set later replaces the Lua call.
    OnComplete = [this] { CallLuaCompletion(); };
    _isFristInit = false;
}

template <class T> void TarlinAnimation_Base<T>::OnEnable()
{
    if (_isFristInit)
        Initialise();
    if (IsAutoPlay)
        Play();
}

template <class T> void TarlinAnimation_Base<T>::OnDisable(Ostrel::DisableReason /*reason*/)
{
    Stop();
}

template <class T> void TarlinAnimation_Base<T>::OnDestroy()
{
    // Out of the drive now; the tweener itself goes with the component.
    if (mTarlinTweener)
        mTarlinTweener->Dispose();
}

template <class T> void TarlinAnimation_Base<T>::Play()
{
    if (CanPlay(!_isFristInit))
        mTarlinTweener->Play();
}

template <class T> void TarlinAnimation_Base<T>::PlayReverse()
{
    if (CanPlay(!_isFristInit))
        mTarlinTweener->PlayReverse();
}

template <class T> void TarlinAnimation_Base<T>::Pause()
{
    if (mTarlinTweener)
        mTarlinTweener->Pause(!mTarlinTweener->IsPause);
}

template <class T> void TarlinAnimation_Base<T>::Stop()
{
    // Released first, so nothing the tweener does while stopping can call the function.
    ReleaseCompletion();
    if (mTarlinTweener)
        mTarlinTweener->Stop();
}

// The member bodies are visible only here, so another value type needs a line here and an extern
// one in the header.
template class TarlinAnimation_Base<float>;
template class TarlinAnimation_Base<Ostrel::Vector3>;
template class TarlinAnimation_Base<Ostrel::Color>;

} // namespace TarlinAnimation
